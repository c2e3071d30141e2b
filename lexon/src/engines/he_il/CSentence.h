#pragma once
// Sentences, tokens and sentence fragments of the Hebrew text analyser. All
// text is UTF-16, compared as 16-bit code units.
#include <string>
#include <vector>

namespace lexon::he_il {

class CSentence {
public:
  CSentence() = default;
  explicit CSentence(const std::u16string& text) : text_(text) {}
  const std::u16string& Text() const { return text_; }

private:
  std::u16string text_;
};

class CToken {
public:
  explicit CToken(const std::u16string& text) : text_(text) {}
  CToken(const CToken&) = default;
  CToken& operator=(const CToken&) = default;
  const std::u16string& Text() const { return text_; }

private:
  std::u16string text_;
};

// Neighbouring tokens of one script. Types: 'H' Hebrew, 'E' Latin, 'N' number,
// 'R' Cyrillic, 'A' Arabic, 'U' other, 0 for a sentence without tokens.
class CSentenceFragment {
public:
  CSentenceFragment() = default;
  CSentenceFragment(const std::u16string& text, char16_t type) : tokens_{CToken(text)}, type_(type) {}
  CSentenceFragment(const CSentenceFragment&) = default;
  CSentenceFragment& operator=(const CSentenceFragment&) = default;

  void Clear() {
    tokens_.clear();
    type_ = 0;
  }
  // The non-empty tokens joined by single spaces.
  std::u16string GetFullText() const;
  // Appends copies of the other fragment's tokens; the type stays.
  void Merge(const CSentenceFragment& other);

  std::vector<CToken>& Tokens() { return tokens_; }
  const std::vector<CToken>& Tokens() const { return tokens_; }
  char16_t Type() const { return type_; }
  void SetType(char16_t type) { type_ = type; }

private:
  std::vector<CToken> tokens_;
  char16_t type_ = 0;
};

// Cuts UTF-16 text into sentences, tokens and typed fragments; Hebrew
// fragments are normalised. Replaces the vector's contents.
void ParseTextInto(const std::u16string& text, std::vector<CSentenceFragment>& fragments);

// Normalises one Hebrew fragment: replaces its tokens, keeps its type.
void parser4(CSentenceFragment& fragment);
// The text with each vulgar fraction character (½, ¾, ...) written as its
// Hebrew words, joined by "and" to a whole number right before it.
std::u16string SpellFractionCharacters(const std::u16string& text);
// The text with a space after each "-" that stands between a number and a
// space before it and a digit after it ("10 -20" becomes "10 - 20"): the dash
// of a range, which the sentence's fragments would otherwise cut from the
// number before it and read as a minus sign.
std::u16string SetRangeDashesApart(const std::u16string& text);

// Replaces every occurrence of find, resuming behind each inserted
// replacement. An empty find changes nothing.
void FindAndReplace(std::u16string& text, const char16_t* find, const char16_t* replacement);

}  // namespace lexon::he_il
