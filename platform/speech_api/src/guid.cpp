// Identifier parsing and printing for the speech-API stand-in.
#include "speech_api.h"

#include <cstdio>
#include <cstring>

namespace speechapi {

// Compares identifiers byte for byte and converts them between binary form and braced hexadecimal
// text. Parsing moves one position through the text, reads each fixed-width group with a shared
// helper and fills a local value, so a failed parse leaves GUID_NULL in the output and never a
// partial identifier. Printing writes the same layout in upper case, so its result parses back.
bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[pos]; false on a non-digit or the end.
bool readHex(const char16_t* text, size_t& pos, int digits, uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = hexValue(text[pos]);
        if (v < 0)
            return false;  // also stops at the terminator
        // Callers ask for at most 8 digits, so 64 bits cannot overflow; "9ABC" runs 9, 154, 2475,
        // 39612.
        value = value * 16 + static_cast<uint64_t>(v);
        ++pos;
    }
    return true;
}

}  // namespace

HRESULT CLSIDFromString(const char16_t* text, GUID* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = GUID_NULL;
    if (text == nullptr || text[0] != u'{')
        return E_INVALIDARG;
    GUID g{};
    size_t pos = 1;
    uint64_t v = 0;
    // The separator is read only after all the digits matched, so the position cannot pass the
    // terminator.
    if (!readHex(text, pos, 8, v) || text[pos++] != u'-')
        return E_INVALIDARG;
    g.Data1 = static_cast<uint32_t>(v);
    if (!readHex(text, pos, 4, v) || text[pos++] != u'-')
        return E_INVALIDARG;
    g.Data2 = static_cast<uint16_t>(v);
    if (!readHex(text, pos, 4, v) || text[pos++] != u'-')
        return E_INVALIDARG;
    g.Data3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // The fourth dash falls after two of the eight bytes.
        if (i == 2 && text[pos++] != u'-')
            return E_INVALIDARG;
        if (!readHex(text, pos, 2, v))
            return E_INVALIDARG;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    if (text[pos] != u'}' || text[pos + 1] != 0)
        return E_INVALIDARG;
    *out = g;
    return S_OK;
}

std::string guidToString(const GUID& g)
{
    // The text takes 38 characters plus the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

}  // namespace speechapi
