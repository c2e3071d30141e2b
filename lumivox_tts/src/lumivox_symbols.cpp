/*
 * Prepares voice input by bracing each word and looking every byte up in a 256-entry table that is
 * built once, on the first call.
 */
#include "lumivox_symbols.h"

#include <array>

#include "StringUtils.h"

namespace lumivox_tts {

namespace {

std::array<int64_t, 256> makeIdOfByte() {
  std::array<int64_t, 256> ids{};  // bytes outside the table: 0
  for (int id = 0; id < kSymbolCount; ++id) ids[static_cast<unsigned char>(kSymbolTable[id])] = id;
  return ids;
}

}  // namespace

std::vector<int64_t> symbolsToIds(const std::string& phonemes) {
  static const std::array<int64_t, 256> idOfByte = makeIdOfByte();
  const std::string braced = "{" + StringUtils::replaceAll(phonemes, " ", "}{") + "}";
  std::vector<int64_t> ids;
  ids.reserve(braced.size());
  // Unsigned bytes index 0 to 255; "hi" becomes "{hi}" and gives 4, 45, 46, 5.
  for (unsigned char byte : braced) ids.push_back(idOfByte[byte]);
  return ids;
}

}  // namespace lumivox_tts
