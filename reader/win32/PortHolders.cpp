#include "reader/PortHolders.h"

// Windows has neither system consoles on COM ports nor UUCP lock files: a port another program
// holds is refused by the port's own open (CreateFileW opens a COM port for one handle), which
// the scan reports as not opened.
std::string WhyLeftAlone(const std::string&, const SystemRoots&)
{
    return {};
}
