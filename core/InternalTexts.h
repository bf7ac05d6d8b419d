#pragma once
// The twelve hexadecimal texts of the internal parameters dialog, one per field.
#include <array>
#include <cstddef>
#include <string>

#include "core/InternalFields.h"

using InternalTexts = std::array<std::string, InternalFieldCount>;

inline std::string& TextOf(InternalTexts& texts, InternalField f)
{
    return texts[static_cast<std::size_t>(f)];
}
inline const std::string& TextOf(const InternalTexts& texts, InternalField f)
{
    return texts[static_cast<std::size_t>(f)];
}
