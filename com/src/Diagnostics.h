// voxcom's diagnostic lines ("[site]", "[frag]" and the bridge-loading lines)
// go to standard output, which the bridge may have redirected into its log.
#pragma once

#include <string>

namespace voxcom {

// printf-style text to standard output, flushed at once. Any thread.
void diag(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// UTF-16 (possibly null, not necessarily terminated when length is given)
// to UTF-8 for the diagnostic lines; null gives "(null)".
std::string wideForLog(const char16_t* text);
std::string wideForLog(const char16_t* text, size_t length);

}  // namespace voxcom
