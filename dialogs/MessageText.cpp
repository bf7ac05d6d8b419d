/*
 * Only the first occurrence is replaced. A text without the place comes back unchanged.
 */
#include "dialogs/MessageText.h"

std::string FillArgument(std::string text, int argNumber, uint32_t value)
{
    const std::string place = "%" + std::to_string(argNumber);
    const std::size_t at = text.find(place);
    if (at != std::string::npos)
        text.replace(at, place.size(), std::to_string(value));
    return text;
}
