// Pointed forms of the Hebrew number words, which are inserted after the
// diacritiser and so must carry their own points and stress marks; and the
// IPA of the English letter names.
#pragma once

#include <string>

namespace marknet {

// Each space-separated word of `text` replaced by pointWord; empty pieces are
// dropped, the words are joined by single spaces.
std::string pointNumberWords(const std::string& text);
// The pointed form of a word of the map, or of a one-letter prefix followed by
// a word of the map; otherwise the word unchanged.
std::string pointWord(const std::string& word);
// Pointed form of a map key, or nullptr when the word is not a key.
const std::string* pointedFormOf(const std::string& word);
// IPA of the English name of an upper-case letter 'A'..'Z'; "" for other bytes.
const std::string& englishLetterName(char upperCaseLetter);

}  // namespace marknet
