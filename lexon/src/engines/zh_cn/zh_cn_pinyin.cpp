// Words and readings of normalised Mandarin text, and the phoneme string.
#include <string>
#include <unordered_map>
#include <vector>

#include "StringUtils.h"
#include "engines/zh_cn/zh_cn_engine.h"
#include "re.h"

namespace lexon::zh_cn {

namespace {

// talvexbet symbol -> ARPAbet code.
const std::unordered_map<std::string, std::string> talvexbet_to_arpabet_map = {
    {"A", "AH"}, {"n", "N"},  {"I", "IH"}, {"s", "S"},  {"l", "L"},  {"t", "T"},  {"r", "R"},  {"k", "K"},
    {"i", "IY"}, {"d", "D"},  {"m", "M"},  {"R", "ER"}, {"z", "Z"},  {"E", "EH"}, {"a", "AA"}, {"M", "AE"},
    {"b", "B"},  {"p", "P"},  {"o", "OW"}, {"f", "F"},  {"e", "EY"}, {"g", "G"},  {"c", "AO"}, {"Y", "AY"},
    {"v", "V"},  {"G", "NG"}, {"u", "UW"}, {"h", "HH"}, {"w", "W"},  {"S", "SH"}, {"J", "JH"}, {"y", "Y"},
    {"C", "CH"}, {"W", "AW"}, {"T", "TH"}, {"U", "UH"}, {"O", "OY"}, {"D", "DH"}, {"Z", "ZH"},
};

// ARPAbet code -> Mandarin symbol (an initial, or a final with its tone letter).
const std::unordered_map<std::string, std::string> arpabet_to_symbol_map = {
    {"AH", "aA"}, {"N", "n"},    {"IH", "iA"},  {"S", "s"},   {"L", "l"},   {"T", "t"},   {"R", ""},
    {"K", "k"},   {"IY", "iA"},  {"D", "d"},    {"M", "m"},   {"ER", "eB"}, {"Z", "z"},   {"EH", "eD"},
    {"AA", "aD"}, {"AE", "aD"},  {"B", "b"},    {"P", "p"},   {"OW", "ouA"}, {"F", "f"},  {"EY", "eiA"},
    {"G", "g"},   {"AO", "aoD"}, {"AY", "aiD"}, {"V", "f"},   {"NG", "ng"}, {"UW", "uA"}, {"HH", "h"},
    {"W", "w"},   {"SH", "sh"},  {"JH", "j"},   {"Y", "y"},   {"CH", "ch"}, {"AW", "aoB"}, {"TH", "s"},
    {"UH", "uA"}, {"OY", "oy"},  {"DH", "d"},   {"ZH", "zh"},
};

// Tone-marked letters (one unit) -> letter and tone digit.
const std::unordered_map<char16_t, std::u16string> phonetic_symbol = {
    {u'ā', u"a1"}, {u'á', u"a2"}, {u'ǎ', u"a3"}, {u'à', u"a4"}, {u'ē', u"e1"}, {u'é', u"e2"}, {u'ě', u"e3"},
    {u'è', u"e4"}, {u'ō', u"o1"}, {u'ó', u"o2"}, {u'ǒ', u"o3"}, {u'ò', u"o4"}, {u'ī', u"i1"}, {u'í', u"i2"},
    {u'ǐ', u"i3"}, {u'ì', u"i4"}, {u'ū', u"u1"}, {u'ú', u"u2"}, {u'ǔ', u"u3"}, {u'ù', u"u4"}, {u'ü', u"v"},
    {u'ǖ', u"v1"}, {u'ǘ', u"v2"}, {u'ǚ', u"v3"}, {u'ǜ', u"v4"}, {u'ń', u"n2"}, {u'ň', u"n3"}, {u'ǹ', u"n4"},
    {u'ḿ', u"m2"}, {u'ế', u"ê2"}, {u'ề', u"ê4"},
};

// Tone-marked letters written as a letter and a combining mark.
const std::vector<std::pair<std::u16string, std::u16string>> PHONETIC_SYMBOL_DICT_KEY_LENGTH_NOT_ONE = {
    {u"m\u0304", u"m1"}, {u"m\u0300", u"m4"}, {u"\u00ea\u0304", u"ê1"}, {u"\u00ea\u030c", u"ê3"}};

// Tests one UTF-16 unit. Surrogate halves lie outside these ranges, so a character beyond the
// Basic Multilingual Plane counts as other text.
bool isHanUnit(char16_t unit) {
  return unit == 0x3007 || (unit >= 0xE815 && unit <= 0xE864) || unit == 0xFA18 ||
         (unit >= 0x3400 && unit <= 0x4DBF) || (unit >= 0x4E00 && unit <= 0x9FFF) ||
         (unit >= 0xF900 && unit <= 0xFAFF);
}

// Letters that may stand around a tone digit in to_tone3. Upper case is not among them, so a
// syllable containing it keeps its digit where it is.
bool isToneLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || unit == u'ê' || unit == u'ü'; }

// Cuts a Han run from left to right, growing a prefix for as long as prefix_set knows it. The
// growth stops at the first unknown prefix, so a phrase is found only if it and all its shorter
// prefixes are in the set. The words put together give the run again.
void cutHanRun(const ZhCnEngine& engine, const std::u16string& run, std::vector<std::u16string>& words) {
  size_t pos = 0;  // the run before pos is cut already
  while (pos < run.size()) {
    const size_t remain = run.size() - pos;
    size_t matched = 0;  // length of the longest prefix seen so far
    for (size_t n = 1; n <= remain; ++n) {
      const std::u16string word = run.substr(pos, n);
      if (engine.prefix_set.count(word)) {
        matched = n;
        if (n == remain) {
          // The rest of the run is a known prefix to its end. Unless it is a phrase itself, it is
          // split into single units, without looking for shorter phrases inside it.
          if (engine.phrase_readings.count(word)) {
            words.push_back(word);
          } else {
            for (char16_t unit : word) words.push_back(std::u16string(1, unit));
          }
          pos = run.size();
          break;
        }
        continue;
      }
      // Either the longest prefix is a phrase, or one unit is taken and the search restarts behind
      // it; a shorter phrase is not tried. If AB is a phrase and ABC merely a prefix, ABCD gives A
      // and goes on at B. Taking at least one unit guarantees progress.
      const size_t taken = matched > 0 && engine.phrase_readings.count(run.substr(pos, matched)) ? matched : 1;
      words.push_back(run.substr(pos, taken));
      pos += taken;
      break;
    }
  }
}

}  // namespace

bool is_hans(const std::u16string& text) {
  // The loop below would accept empty text, so it is refused here.
  if (text.empty()) return false;
  for (char16_t unit : text)
    if (!isHanUnit(unit)) return false;
  return true;
}

// Splits the text into alternating Han and other runs. Han runs are cut further into words, while
// other runs, with their spaces and punctuation, stay whole. Nothing is dropped, so the words
// joined give the text back.
std::vector<std::u16string> segment(const ZhCnEngine& engine, const std::u16string& text) {
  std::vector<std::u16string> words;
  size_t start = 0;
  while (start < text.size()) {
    const bool han = isHanUnit(text[start]);
    size_t end = start + 1;
    while (end < text.size() && isHanUnit(text[end]) == han) ++end;
    const std::u16string run = text.substr(start, end - start);
    if (han) {
      cutHanRun(engine, run, words);
    } else {
      words.push_back(run);
    }
    start = end;
  }
  return words;
}

Readings Pinyin::_phrase_pinyin(const std::u16string& word) const {
  // The phrase entry goes first because it fixes the reading of characters that have several; the
  // fallback below looks at each character without its neighbours.
  auto phrase = engine->phrase_readings.find(word);
  if (phrase != engine->phrase_readings.end()) return phrase->second;
  Readings result;
  for (char16_t unit : word) {
    auto reading = engine->char_readings.find(static_cast<int>(unit));
    if (reading != engine->char_readings.end()) {
      // Alternatives are separated by commas and stay in one list per character; phoneticize later
      // uses the first.
      result.push_back(split_pieces(reading->second, u','));
    } else {
      Readings other = handle_nopinyin(std::u16string(1, unit));
      result.insert(result.end(), other.begin(), other.end());
    }
  }
  return result;
}

// Reads text that has no pinyin through the English engine and turns its phonemes into Mandarin
// symbols, each followed by a space. The result is one list with one string: the phonemes kAt give
// "k aA t ".
Readings Pinyin::handle_nopinyin(const std::u16string& text) const {
  if (SuperStringU32(text).strip() == std::string(",")) return {{u"_"}};
  const EngineOutput english = engine->en_engine->process(StringUtils::wstring_to_stringUTF8(text));
  std::string symbols;
  for (char byte : english.phonemes) {
    if (byte == '_') {
      symbols += "_ ";
      continue;
    }
    auto arpabet = talvexbet_to_arpabet_map.find(std::string(1, byte));
    // Bytes without an entry, including those of multi-byte UTF-8 characters, are left out.
    if (arpabet == talvexbet_to_arpabet_map.end()) continue;
    // at() throws for an absent code, so a code added to talvexbet_to_arpabet_map needs an entry
    // in arpabet_to_symbol_map too.
    symbols += arpabet_to_symbol_map.at(arpabet->second);
    symbols += ' ';
  }
  return {{StringUtils::stringUTF8_to_wstring(symbols)}};
}

std::vector<std::u16string> _remove_dup_items(const std::vector<std::u16string>& items) {
  std::vector<std::u16string> kept;
  for (const std::u16string& item : items) {
    if (item.empty()) continue;
    bool seen = false;
    // A linear search keeps the order of first appearance, so the preferred reading stays in
    // front.
    for (const std::u16string& earlier : kept) seen = seen || earlier == item;
    if (!seen) kept.push_back(item);
  }
  return kept;
}

Readings _remove_dup_and_empty(const Readings& lists) {
  Readings result;
  result.reserve(lists.size());
  for (const auto& list : lists) {
    std::vector<std::u16string> kept = _remove_dup_items(list);
    // One empty string stands in for a list with nothing left, because phoneticize calls front()
    // on every list.
    if (kept.empty()) kept.push_back(std::u16string());
    result.push_back(std::move(kept));
  }
  return result;
}

// Each search starts again at the beginning, so to must not contain from, or the loop would never
// end. An empty from would match forever and is returned early.
std::u16string wstr_replace(const std::u16string& text, const std::u16string& from, const std::u16string& to) {
  std::u16string out = text;
  if (from.empty()) return out;
  for (size_t at = out.find(from); at != std::u16string::npos; at = out.find(from)) out.replace(at, from.size(), to);
  return out;
}

// Puts the tone digit right behind its vowel: zhōng becomes zho1ng, and lǜ becomes lv4.
std::u16string to_tone2(const std::u16string& pinyin) {
  std::u16string out;
  out.reserve(pinyin.size() + 1);
  for (char16_t unit : pinyin) {
    auto found = phonetic_symbol.find(unit);
    if (found != phonetic_symbol.end()) {
      out += found->second;
    } else {
      out += unit;
    }
  }
  // The two-unit forms pass through the loop above unchanged, as neither their base letter nor the
  // combining mark is a key there.
  for (const auto& [key, value] : PHONETIC_SYMBOL_DICT_KEY_LENGTH_NOT_ONE) out = wstr_replace(out, key, value);
  return out;
}

std::u16string to_tone3(const std::u16string& pinyin) {
  const std::u16string tone2 = to_tone2(pinyin);
  // letters, one tone digit 1..5, letters: the digit moves to the end.
  size_t digit = 0;
  while (digit < tone2.size() && isToneLetter(tone2[digit])) ++digit;
  // Without a tone digit directly after the leading letters there is nothing to move. This also
  // lets the symbol strings of handle_nopinyin through: "k aA t " stops at its first space.
  if (digit == 0 || digit >= tone2.size() || tone2[digit] < u'1' || tone2[digit] > u'5') return tone2;
  for (size_t i = digit + 1; i < tone2.size(); ++i)
    if (!isToneLetter(tone2[i])) return tone2;
  // zho1ng becomes zhong1.
  return tone2.substr(0, digit) + tone2.substr(digit + 1) + tone2[digit];
}

// Segments the text, reads each word and joins the readings into the phoneme string: 你好 read as nǐ
// hǎo gives ni3 hao3 in the base string and niC haoC in the result. Both stages are also stored in
// output for debugging. engine must not be null, as it is dereferenced here.
SuperStringU32 phoneticize(const ZhCnEngine* engine, const SuperStringU32& normalized, EngineOutput& output) {
  const std::u16string text = normalized.str_w();
  const Pinyin pinyin(engine);
  // A stretch of other text is read on its own, so the same stretch (prose
  // cut by numbers read as characters repeats many) is read once per call.
  // So is a Han word: one whose characters lack a reading costs a call of
  // the English engine per character, which a long run of them would repeat.
  std::unordered_map<std::u16string, Readings> otherReadings, hanReadings;
  Readings items;
  for (const std::u16string& word : segment(*engine, text)) {
    Readings lists;
    if (is_hans(word)) {
      auto known = hanReadings.find(word);
      if (known == hanReadings.end()) {
        Readings made;
        for (const auto& group : pinyin._phrase_pinyin(word))
          made.push_back({group.empty() ? std::u16string() : to_tone3(group.front())});
        known = hanReadings.emplace(word, std::move(made)).first;
      }
      // Copied rather than moved, so the cached entry stays whole for the next occurrence of the
      // word.
      lists = known->second;
    } else {
      auto known = otherReadings.find(word);
      if (known == otherReadings.end()) known = otherReadings.emplace(word, pinyin.handle_nopinyin(word)).first;
      lists = known->second;
    }
    for (auto& list : _remove_dup_and_empty(lists)) items.push_back(std::move(list));
  }

  std::u16string base;
  // front() is valid because _remove_dup_and_empty leaves no list empty. The space after each
  // reading separates it from the next.
  for (const auto& list : items) {
    base += list.front();
    base += u' ';
  }
  const SuperStringU32 baseText(base);
  output.addDebugOutput("phonemes_base", baseText);

  static const RegexWrapper pauses = re.compile(std::string("[\\.,!?]"), 0);
  // The spaces around the underscore keep the pause apart from the symbols next to it.
  SuperStringU32 result(pauses.sub(std::u32string(U" _ "), std::u32string(baseText)));
  // Tones 1 to 4 become the letters A to D, the form that the finals in arpabet_to_symbol_map
  // already have, so Mandarin and English readings share one notation. A tone digit 5 is left as
  // it is.
  result = result.replace(std::u32string(U"1"), std::u32string(U"A"), -1);
  result = result.replace(std::u32string(U"2"), std::u32string(U"B"), -1);
  result = result.replace(std::u32string(U"3"), std::u32string(U"C"), -1);
  result = result.replace(std::u32string(U"4"), std::u32string(U"D"), -1);
  output.addDebugOutput("phonemes_cleaned", result);
  return result;
}

}  // namespace lexon::zh_cn
