// Latin-script words inside Hebrew text: short capitalised acronyms are
// spelled with English letter names, other words come from the English IPA
// lexicon rewritten to the phonetizer's alphabet; a Hebrew prefix letter in
// front is read too.
#pragma once

#include <string>

#include "Dictionaries.h"

namespace marknet {

// Override markup of the whole token, or the token unchanged when it is
// neither an acronym nor in the lexicon.
std::string convertEnglishWord(const std::string& token, const mkn::WordDictionary& englishIpaDict);
// Lexicon IPA without tie bars and secondary stress, diphthongs and English
// symbols rewritten.
std::string normalizeEnglishIpa(const std::string& ipa);

}  // namespace marknet
