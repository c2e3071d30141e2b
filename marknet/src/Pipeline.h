// One text through the Hebrew phonetizer: normalisation, tokens, word
// classification, pointing by the model, number reading, IPA, finishing.
#pragma once

#include <string>

#include "Dictionaries.h"

namespace marknet {

std::string phoneticizeHebrew(const std::string& text, const mkn::WordDictionary& acronymDict,
                              const mkn::WordDictionary& overrideDict,
                              const mkn::WordDictionary& englishIpaDict);
// The IPA of override markup "[written](/ipa/)" (which may be empty); `ipa`
// is written only on success.
bool parseOverrideMarkup(const std::string& word, std::string& ipa);
// Points the text with the model, reads its numbers and converts it to IPA.
std::string diacritizeToIpa(const std::string& text);

}  // namespace marknet
