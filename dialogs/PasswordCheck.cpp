/*
 * Sorts an entered password into empty, matching the fixed access code, or not matching.
 */
#include "dialogs/PasswordCheck.h"

namespace {

constexpr const char* AccessCode = "QWRT582/4";

}  // namespace

PasswordVerdict CheckPassword(const std::string& entered)
{
    // Tested first, so an empty entry is told apart from a wrong one.
    if (entered.empty())
        return PasswordVerdict::Empty;
    return entered == AccessCode ? PasswordVerdict::Right : PasswordVerdict::Wrong;
}
