/*
 * Writes the exposition to a temporary file and runs promtool on it through a shell that redirects
 * its stdin from that file.
 */
#include "tests/support/Promtool.h"

#include "tests/support/TempDirectory.h"

#include <fstream>

namespace {
constexpr const char* Promtool = "/usr/bin/promtool";
constexpr std::chrono::milliseconds CheckWithin{30000};
} // namespace

ProcessResult CheckMetricsWithPromtool(const std::string& exposition)
{
    // promtool reads the text on its standard input.
    const TempDirectory directory;
    const std::string path = directory / "metrics.txt";
    std::ofstream(path) << exposition;
    // In the shell, $0 is promtool and $1 the file; exec makes promtool's exit status the
    // result's.
    return RunTool({"/bin/sh", "-c", "exec \"$0\" check metrics < \"$1\"", Promtool, path}, {}, CheckWithin);
}
