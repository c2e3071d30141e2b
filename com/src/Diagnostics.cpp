/*
 * Writes diagnostic lines to standard output and converts UTF-16 text to UTF-8 for them.
 */
#include "Diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "StringUtils.h"

namespace voxcom {

void diag(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stdout, fmt, args);
    va_end(args);
    std::fflush(stdout);
}

std::string wideForLog(const char16_t* text)
{
    if (text == nullptr)
        return "(null)";
    return StringUtils::wstring_to_stringUTF8(std::u16string(text));
}

std::string wideForLog(const char16_t* text, size_t length)
{
    // Null with length 0 is an empty text, not a missing one, so it prints as nothing.
    if (text == nullptr)
        return length == 0 ? std::string() : "(null)";
    return StringUtils::wstring_to_stringUTF8(std::u16string(text, length));
}

}  // namespace voxcom
