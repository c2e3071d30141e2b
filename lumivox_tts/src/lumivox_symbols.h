// Phoneme string to the symbol ids a voice module takes. No tensor-runtime
// headers here, so callers that only need the ids stay cheap to compile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumivox_tts {

// A symbol's id is its position in the table.
inline constexpr char kSymbolTable[] =
    "_-#\"{},.:;? ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr int kSymbolCount = sizeof(kSymbolTable) - 1;
static_assert(kSymbolCount == 64);

// Every word between braces ("{" + text with each space replaced by "}{" +
// "}"), then one id per byte; a byte outside the table (digits, other
// punctuation, each byte of a multi-byte character) gives 0.
std::vector<int64_t> symbolsToIds(const std::string& phonemes);

}  // namespace lumivox_tts
