/*
 * Turns a WholeWrite's errno and its left-behind count into one message.
 */
#include "platform/WholeWrite.h"

#include <cstring>

std::string WholeWrite::Reason() const
{
    std::string reason = std::strerror(errnoValue);
    // Zero means the bytes were taken back, or none were written.
    if (leftBehind > 0)
        reason += "; the first " + std::to_string(leftBehind) +
                  " bytes of the line stay in the file (not certainly its last bytes, so not taken back)";
    return reason;
}
