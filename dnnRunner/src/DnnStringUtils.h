// String helpers of the DNN runner. Narrow text is handled as bytes (C
// locale); the wide forms work on UTF-16 code units.
#pragma once

#include <string>
#include <vector>

// In place: drops leading and trailing bytes for which isspace is true.
void Trim(std::string& s);
// In place: drops every leading and trailing occurrence of c.
void Trim(std::string& s, char c);
// In place: drops leading and trailing space, \t, \n, \v, \f, \r units.
void Trim(std::u16string& s);

// True when suffix is empty or text ends with it.
bool EndsWith(const std::string& text, const std::string& suffix);
bool EndsWith(const std::u16string& text, const std::u16string& suffix);
// True when prefix is empty or text begins with it.
bool StartsWith(const std::u16string& text, const std::u16string& prefix);

// In place: a-z become A-Z, every other unit unchanged.
void ToUpperInternal(std::u16string& s);
// In place: A-Z become a-z, every other byte unchanged.
void ToLowerInternal(std::string& s);
// Copy with A-Z lowered.
std::string ToLower(const std::string& s);

// Writes the pieces of text between delimiters to out. Empty pieces between
// two delimiters are kept; a leading delimiter gives two empty pieces, a
// trailing one (in a text longer than one character) one empty last piece.
template <class OutputIt>
void Split(const std::string& text, char delimiter, OutputIt out) {
  if (!text.empty() && text.front() == delimiter) *out++ = std::string();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = text.find(delimiter, pos);
    if (next == std::string::npos) {
      *out++ = text.substr(pos);
      pos = text.size();
    } else {
      *out++ = text.substr(pos, next - pos);
      pos = next + 1;
    }
  }
  if (text.size() > 1 && text.back() == delimiter) *out++ = std::string();
}

// Wide form: only the pieces between delimiters as a line reader yields
// them (no extra empty piece in front or at the end).
template <class OutputIt>
void Split(const std::u16string& text, char16_t delimiter, OutputIt out) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = text.find(delimiter, pos);
    if (next == std::u16string::npos) {
      *out++ = text.substr(pos);
      pos = text.size();
    } else {
      *out++ = text.substr(pos, next - pos);
      pos = next + 1;
    }
  }
}

std::vector<std::string> Split(const std::string& text, char delimiter);
std::vector<std::u16string> Split(const std::u16string& text, char16_t delimiter);

// Every non-overlapping occurrence of from, left to right, replaced by to;
// an empty from or text gives a copy.
std::string Replace(const std::string& text, const std::string& from, const std::string& to);

// The pieces of text between matches of the Perl-syntax regular expression
// pattern: the text before each match (possibly empty), then the rest when
// it is not empty. No match: the whole text; empty text: no piece.
// Throws boost::regex_error for an invalid pattern.
std::vector<std::string> ReSplit(const std::string& text, const std::string& pattern);

// Copy with a backslash before each of . ^ $ * + ? ( ) [ ] { } \ | -
std::string ReEscape(const std::string& text);
