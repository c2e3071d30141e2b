// The last two stages of the Portuguese normaliser: acronyms spelled letter
// by letter, then the sanitiser that keeps only characters the
// letter-to-sound rules know, turns brackets and similar marks into pauses,
// reads leftover digits and tidies punctuation and spaces.
#include <unicode/uchar.h>

#include <algorithm>
#include <string_view>

#include "engines/pt/pt_normalizer.h"
#include "engines/pt/pt_text_utils.h"

namespace lexon::pt {

using namespace detail;

namespace {
const int kCi = re.IGNORECASE;
}  // namespace

// ---- acronyms --------------------------------------------------------------

namespace AcronymousStringFormatter {

namespace {
const RegexWrapper& acronymPattern() {
  static const RegexWrapper pattern = re.compile("\\b(?:[A-Z\\d&]{2,6})\\b", 0);
  return pattern;
}
const RegexWrapper& consonantRunPattern() {
  static const RegexWrapper pattern = re.compile("[bcdfghjklmnpqrstvwxyz]{2,}", kCi);
  return pattern;
}
}  // namespace

SuperStringU32 AcronymProcessor::process_match(const Match& m) {
  const SuperStringU32 word = m.group();
  // Four characters without two consonants in a row read as a word (NASA).
  if (word.size() == 4 && !consonantRunPattern().search(word)) return word;
  return SuperStringU32(U" ").join(static_cast<const std::u32string&>(word));
}

SuperStringU32 AcronymProcessor::process_text(const SuperStringU32& text) {
  return perLine(text, [](const SuperStringU32& line) {
    return subAll(acronymPattern(), line, [](const Match& m) { return process_match(m); });
  });
}

SuperStringU32 acronym_main(const SuperStringU32& text, const std::string&) {
  return AcronymProcessor::process_text(text);
}

}  // namespace AcronymousStringFormatter

// ---- sanitiser -------------------------------------------------------------

namespace StringSanitizer {

namespace {

// The accented letters the letter-to-sound rules know (lower case).
const std::u32string kKeptLetters = U"àèìòùáéíóúçâêîôûãõôá";

bool keep(char32_t c) {
  if (c <= 0x7F) return true;
  return kKeptLetters.find(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)))) != std::u32string::npos;
}

// The cardinal words of a digit run; ten digits or more are read one by one.
SuperStringU32 digitRunWords(const SuperStringU32& digits, const std::string& lang) {
  if (digits.size() <= 9) return cardinal(lang, digits.to_long());
  return digitByDigit(lang, digits);
}

template <typename Rows>
std::vector<RegexWrapper> compileRows(const Rows& rows) {
  std::vector<RegexWrapper> out;
  for (const auto& row : rows) out.push_back(re.compile(std::get<0>(row), std::get<1>(row)));
  return out;
}

}  // namespace

const std::vector<StringCleaner::Row> StringCleaner::patterns1 = {
    {"(\\D)(\\d+)(\\D)", kCi, "\\1 \\2 \\3"},
    {"[|*^~@$#\\x{7F}]", kCi, " "},
    {"\"(.*?)\"", 0, ",\\1,"},
    // The rows for "—", "±", "°", "nº" and the emoji ranges stand after the
    // character filter, which has already turned those signs into spaces.
    {"—", 0, "-"},
    {"[/]", kCi, " , "},
    {"%|=", kCi, ""},
    {"\\(\\s*(ii|iii|iv|v|vi|vii)\\s*\\)", kCi, ""},
    {"\\(\\s*\\)", kCi, ""},
    {"[\\(\\)]", kCi, ", "},
    {"\\{\\s*\\}", kCi, ""},
    {"[\\{\\}]", kCi, ", "},
    {"\\[\\s*]", kCi, ""},
    {"[\\[\\]]", kCi, ", "},
    {"pp\\.", kCi, " páginas "},
    {"±", kCi, " mais ou menos "},
    {"\\+", kCi, "mais"},
    {"(?<!\\w)-(?!\\w)", 0, " "},
    {"°", kCi, " graus"},
    {"\\b(Jr)\\b", 0, " Júnior "},
    {"n[º.]+\\s*º|N[º.]+\\s*º|nº", kCi, "número"},
    {";|:|[\\\\_]", kCi, ","},
    {"[\\x{1F600}-\\x{1F6FF}\\x{1F300}-\\x{1F5FF}\\x{1F700}-\\x{1F77F}\\x{1F780}-\\x{1F7FF}\\x{1F800}-\\x{1F8FF}"
     "\\x{1F900}-\\x{1F9FF}\\x{1FA00}-\\x{1FA6F}\\x{1FA70}-\\x{1FAFF}\\x{2702}-\\x{27B0}\\x{24C2}-\\x{1F251}]",
     0, ""},
    {"(?<!\\w)'(?!s|\\w)", 0, ""},
    {"\\,(\\s*\\,)+", kCi, ", "},
    {"\\.(\\s*\\.)+", kCi, ". "},
    {"[ \"`]+", 0, " "},
};

const std::vector<StringCleaner::NumberRow> StringCleaner::patterns2 = {
    {"\\b(\\d+)\\b", 0,
     [](const Match& m, const std::string& lang) { return digitRunWords(m.group(1), lang); }},
    {"(\\d+)", 0,
     [](const Match& m, const std::string& lang) {
       const SuperStringU32 digits = m.group(1);
       if (digits.size() > 9) return digitRunWords(digits, lang);
       return " " + digitRunWords(digits, lang) + " ";
     }},
};

const std::vector<StringCleaner::Row> StringCleaner::patterns3 = {
    {",\\s*\\.", kCi, "."}, {"\\.\\s*,", kCi, ","}, {"\\s+", 0, " "},      {"^\\s+", 0, ""},
    {",\\s*$", 0, ""},      {"\\s*,\\s*", 0, ", "}, {"^,\\s*", 0, ""},
};

namespace {

// The mark of a row that joins runs of "," or "." separated by white space
// ("\,(\s*\,)+" -> ", "), 0 for any other row. Those rows are applied by
// collapseMarkRuns: the expression library keeps one saved state per
// repetition and gives up on long runs.
char32_t markRunOf(const StringCleaner::Row& row) {
  if (std::get<0>(row) == "\\,(\\s*\\,)+" && std::get<2>(row) == ", ") return U',';
  if (std::get<0>(row) == "\\.(\\s*\\.)+" && std::get<2>(row) == ". ") return U'.';
  return 0;
}

// What "mark(\s*mark)+" -> "mark " gives: from a mark, the longest stretch of
// marks and white space (as "\s") that ends in a mark, if it holds two marks
// or more, becomes the mark and one space.
SuperStringU32 collapseMarkRuns(const std::u32string& text, char32_t mark) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == mark) {
      size_t last = i;
      for (size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] == mark) {
          last = j;
        } else if (!u_isspace(static_cast<UChar32>(text[j]))) {
          break;
        }
      }
      if (last > i) {
        out += mark;
        out += U' ';
        i = last + 1;
        continue;
      }
    }
    out += text[i];
    ++i;
  }
  return SuperStringU32(std::move(out));
}

bool isAnyOf(char32_t c, const char32_t* set) { return std::u32string_view(set).find(c) != std::u32string_view::npos; }

// For the rows whose every match holds a character of a known kind, that
// kind: a line holding no such character is left as it is without running
// the row's expression (most lines of prose hold few of these signs). Rows
// not listed always run.
using Needed = bool (*)(char32_t);
struct RowNeed {
  const char* pattern;
  Needed needed;
};
const RowNeed kRowNeeds[] = {
    {"(\\D)(\\d+)(\\D)", [](char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }},
    {"[|*^~@$#\\x{7F}]", [](char32_t c) { return isAnyOf(c, U"|*^~@$#\x7F"); }},
    {"\"(.*?)\"", [](char32_t c) { return c == U'"'; }},
    {"—", [](char32_t c) { return c == U'—'; }},
    {"[/]", [](char32_t c) { return c == U'/'; }},
    {"%|=", [](char32_t c) { return c == U'%' || c == U'='; }},
    {"\\(\\s*(ii|iii|iv|v|vi|vii)\\s*\\)", [](char32_t c) { return c == U'('; }},
    {"\\(\\s*\\)", [](char32_t c) { return c == U'('; }},
    {"[\\(\\)]", [](char32_t c) { return c == U'(' || c == U')'; }},
    {"\\{\\s*\\}", [](char32_t c) { return c == U'{'; }},
    {"[\\{\\}]", [](char32_t c) { return c == U'{' || c == U'}'; }},
    {"\\[\\s*]", [](char32_t c) { return c == U'['; }},
    {"[\\[\\]]", [](char32_t c) { return c == U'[' || c == U']'; }},
    {"pp\\.", [](char32_t c) { return c == U'.'; }},
    {"±", [](char32_t c) { return c == U'±'; }},
    {"\\+", [](char32_t c) { return c == U'+'; }},
    {"(?<!\\w)-(?!\\w)", [](char32_t c) { return c == U'-'; }},
    {"°", [](char32_t c) { return c == U'°'; }},
    {"\\b(Jr)\\b", [](char32_t c) { return c == U'J'; }},
    {"n[º.]+\\s*º|N[º.]+\\s*º|nº", [](char32_t c) { return c == U'º'; }},
    {";|:|[\\\\_]", [](char32_t c) { return isAnyOf(c, U";:\\_"); }},
    // Every range of the emoji row lies from U+2702 on.
    {"[\\x{1F600}-\\x{1F6FF}\\x{1F300}-\\x{1F5FF}\\x{1F700}-\\x{1F77F}\\x{1F780}-\\x{1F7FF}\\x{1F800}-\\x{1F8FF}"
     "\\x{1F900}-\\x{1F9FF}\\x{1FA00}-\\x{1FA6F}\\x{1FA70}-\\x{1FAFF}\\x{2702}-\\x{27B0}\\x{24C2}-\\x{1F251}]",
     [](char32_t c) { return c >= 0x2702; }},
    {"(?<!\\w)'(?!s|\\w)", [](char32_t c) { return c == U'\''; }},
    {"\\b(\\d+)\\b", [](char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }},
    {"(\\d+)", [](char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }},
    {",\\s*\\.", [](char32_t c) { return c == U','; }},
    {"\\.\\s*,", [](char32_t c) { return c == U','; }},
    {",\\s*$", [](char32_t c) { return c == U','; }},
    {"\\s*,\\s*", [](char32_t c) { return c == U','; }},
    {"^,\\s*", [](char32_t c) { return c == U','; }},
};

Needed neededFor(const std::string& pattern) {
  for (const RowNeed& need : kRowNeeds)
    if (pattern == need.pattern) return need.needed;
  return nullptr;
}

bool mayMatch(Needed needed, const std::u32string& line) {
  return !needed || std::any_of(line.begin(), line.end(), needed);
}

struct Compiled {
  std::vector<RegexWrapper> rows1 = compileRows(StringCleaner::patterns1);
  std::vector<char32_t> markRuns1;
  std::vector<RegexWrapper> rows2 = compileRows(StringCleaner::patterns2);
  std::vector<RegexWrapper> rows3 = compileRows(StringCleaner::patterns3);
  std::vector<std::u32string> formats1;
  std::vector<std::u32string> formats3;
  std::vector<Needed> needs1, needs2, needs3;
  Compiled() {
    for (const auto& row : StringCleaner::patterns1) {
      formats1.push_back(StringUtils::u8_to_u32(std::get<2>(row)));
      markRuns1.push_back(markRunOf(row));
      needs1.push_back(neededFor(std::get<0>(row)));
    }
    for (const auto& row : StringCleaner::patterns2) needs2.push_back(neededFor(std::get<0>(row)));
    for (const auto& row : StringCleaner::patterns3) {
      formats3.push_back(StringUtils::u8_to_u32(std::get<2>(row)));
      needs3.push_back(neededFor(std::get<0>(row)));
    }
  }
};

const Compiled& compiled() {
  static const Compiled instance;
  return instance;
}

}  // namespace

SuperStringU32 StringCleaner::clean_text_line(const SuperStringU32& line, const std::string& lang) {
  const Compiled& c = compiled();
  SuperStringU32 out = line;
  for (char32_t& ch : out)
    if (!keep(ch)) ch = U' ';
  for (size_t i = 0; i < c.rows1.size(); ++i) {
    if (c.markRuns1[i]) {
      out = collapseMarkRuns(out, c.markRuns1[i]);
    } else if (mayMatch(c.needs1[i], out)) {
      out = subFormat(c.rows1[i], c.formats1[i], out);
    }
  }
  for (size_t i = 0; i < c.rows2.size(); ++i) {
    if (!mayMatch(c.needs2[i], out)) continue;
    const auto& convert = std::get<2>(patterns2[i]);
    out = subAll(c.rows2[i], out, [&convert, &lang](const Match& m) { return convert(m, lang); });
  }
  for (size_t i = 0; i < c.rows3.size(); ++i)
    if (mayMatch(c.needs3[i], out)) out = subFormat(c.rows3[i], c.formats3[i], out);
  return out;
}

SuperStringU32 StringCleaner::clean_text(const SuperStringU32& text, const std::string& lang) {
  return perLine(text, [&lang](const SuperStringU32& line) { return clean_text_line(line, lang); });
}

SuperStringU32 string_cleaner_main(const SuperStringU32& text, const std::string& lang) {
  return StringCleaner::clean_text(text, lang);
}

}  // namespace StringSanitizer

}  // namespace lexon::pt
