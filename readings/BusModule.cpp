/*
 * Checks a module id byte by byte; the first byte that is not an ASCII letter, digit, '_' or '-'
 * rejects the whole id.
 */
#include "readings/BusModule.h"

#include "cli/QuotedArgument.h"

#include <cctype>

std::string CheckModuleId(const std::string& id)
{
    if (id.empty())
        return "the module id is empty";
    for (char c : id) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are refused before isalnum, so no UTF-8 letter passes.
        if (u >= 0x80 || (!std::isalnum(u) && c != '_' && c != '-'))
            return "the module id " + QuotedArgument(id) + " may hold only letters, digits, '_' and '-'";
    }
    return {};
}
