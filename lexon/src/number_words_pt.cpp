// Portuguese number words, European ("pt") and Brazilian ("pt_br").
#include <limits>

#include "StringUtils.h"
#include "SuperStringU32.h"
#include "number_words.h"
#include "re.h"

namespace lexon {

namespace {

// Drops the last count code points of a UTF-8 text.
std::string dropLastCodePoints(const std::string& text, size_t count) {
  // Works on code points because a byte cut could split a letter such as ã. A text shorter than
  // count becomes empty.
  std::u32string points = StringUtils::u8_to_u32(text);
  points.resize(points.size() >= count ? points.size() - count : 0);
  return StringUtils::u32_to_u8(points);
}

std::string replaceText(const std::string& text, const std::string& old, const std::string& replacement,
                        int count) {
  return StringUtils::u32_to_u8(SuperStringU32(text.c_str()).replace(old, replacement, count));
}

// Pairs a scale word with the pattern that decides whether the " e " after it has to change. The
// plain word is kept because both the quick check and the replacement need it.
struct CardinalCleanup {
  std::string word;
  RegexWrapper pattern;
  // Every match holds the word followed by " e ": a text without it is not searched.
  bool mayMatch(const std::string& text) const { return text.find(word + " e ") != std::string::npos; }
};

// Words enter the pattern unescaped, so they must not contain regex metacharacters. Their order is
// kept, and it is the order in which the cleanups later run.
std::vector<CardinalCleanup> compileCleanups(const std::vector<std::string>& words, const std::string& tail) {
  std::vector<CardinalCleanup> out;
  for (const std::string& word : words) out.push_back({word, re.compile(".*" + word + tail, 0)});
  return out;
}

}  // namespace

// The base setup comes first because the lists assigned below must replace whatever it leaves. The
// Brazilian variant in turn builds on this result.
void NumberWords_PT::setup() {
  NumberWords_EU::setup();
  high_numwords = gen_high_numwords({}, {}, {"quatr", "tr", "b", "m"});
  negative_word = "menos ";
  point_word = "vírgula";
  mid_numwords = {{1000, "mil"},     {100, "cem"},       {90, "noventa"},  {80, "oitenta"}, {70, "setenta"},
                  {60, "sessenta"}, {50, "cinquenta"}, {40, "quarenta"}, {30, "trinta"}};
  low_numwords = {"vinte", "dezanove", "dezoito", "dezassete", "dezasseis", "quinze", "catorze",
                  "treze", "doze",     "onze",    "dez",       "nove",      "oito",   "sete",
                  "seis",  "cinco",    "quatro",  "três",      "dois",      "um",     "zero"};
  // The outer index is the digit's place within its group of three. The empty entries for 0 are
  // required: to_ordinal looks up zero digits as well, and a missing key would throw.
  ordinal_words = {
      {{0, ""},
       {1, "primeiro"},
       {2, "segundo"},
       {3, "terceiro"},
       {4, "quarto"},
       {5, "quinto"},
       {6, "sexto"},
       {7, "sétimo"},
       {8, "oitavo"},
       {9, "nono"}},
      {{0, ""},
       {1, "décimo"},
       {2, "vigésimo"},
       {3, "trigésimo"},
       {4, "quadragésimo"},
       {5, "quinquagésimo"},
       {6, "sexagésimo"},
       {7, "septuagésimo"},
       {8, "octogésimo"},
       {9, "nonagésimo"}},
      {{0, ""},
       {1, "centésimo"},
       {2, "ducentésimo"},
       {3, "tricentésimo"},
       {4, "quadrigentésimo"},
       {5, "quingentésimo"},
       {6, "seiscentésimo"},
       {7, "septigentésimo"},
       {8, "octigentésimo"},
       {9, "nongentésimo"}}};
  // Keys are digit positions counted from the right, so 3 stands for 10^3 and 9 for 10^9, which is
  // read here as a thousand millions.
  thousand_ordinals = {{3, "milésimo"},
                       {6, "milionésimo"},
                       {9, "milésimo milionésimo"},
                       {12, "bilionésimo"},
                       {15, "milésimo bilionésimo"}};
  hundreds_words = {{1, "cento"},        {2, "duzentos"},   {3, "trezentos"},
                    {4, "quatrocentos"}, {5, "quinhentos"}, {6, "seiscentos"},
                    {7, "setecentos"},   {8, "oitocentos"}, {9, "novecentos"}};
}

std::string NumberWords_PT::get_GIGA_SUFFIX() const { return ""; }
// With the stem "m" this forms "milião", which merge_pt turns into "milhão", or into "milhões"
// after a multiplier above one.
std::string NumberWords_PT::get_MEGA_SUFFIX() const { return "ilião"; }

// A smaller right value is added with " e ", a larger one multiplies. For 234, 2 and 100 give
// "duzentos", 30 and 4 give "trinta e quatro", and the two are joined to "duzentos e trinta e
// quatro".
NumWordsPair NumberWords_PT::merge_pt(const NumWordsPair& left, const NumWordsPair& right, bool european) const {
  std::string cw = std::get<0>(left);
  std::string nw = std::get<0>(right);
  const unsigned long long c = std::get<1>(left);
  const unsigned long long n = std::get<1>(right);
  // A one is silent below a million: "mil", but "um milhão". "cem" becomes "cento" before a
  // smaller part and stays in "cem mil".
  if (c == 1) {
    if (n < 1000000) return {nw, n};
    cw = "um";
  } else if (c == 100 && n % 1000 != 0) {
    cw = "cento";
  }
  if (n < c) return {cw + " e " + nw, c + n};
  // "milião" and "milhão" both lose four code points to leave "mi", so one rule gives "milhões"
  // for either variant. It has to precede the singular replacement below.
  if (n % 1000000 == 0 && c > 1) nw = dropLastCodePoints(nw, 4) + "lhões";
  if (european && nw == "milião") nw = "milhão";
  // Hundreds are irregular, so the whole word comes from the table and the word for 100 is
  // dropped. A multiplier without an entry would throw.
  if (n == 100) {
    cw = map_get_throw(hundreds_words, static_cast<int>(c));
    nw.clear();
  } else {
    nw = " " + nw;
  }
  return {cw + nw, c * n};
}

NumWordsPair NumberWords_PT::merge(const NumWordsPair& left, const NumWordsPair& right) const {
  return merge_pt(left, right, true);
}

// Removes the " e " after a scale word when a hundreds word and a further " e " follow. 1234 is
// merged as "mil e duzentos e trinta e quatro" and returned as "mil duzentos e trinta e quatro";
// 1200 keeps "mil e duzentos", since nothing follows the hundreds. The patterns are compiled once,
// on the first call.
std::string NumberWords_PT::to_cardinal(long long value) const {
  static const std::vector<CardinalCleanup> kCleanups = compileCleanups(
      {"mil", "milhão", "milhões", "mil milhões", "bilião", "biliões", "mil biliões"}, " e \\w*entos? .*e");
  std::string text = NumberWords_Base::to_cardinal(value);
  for (const CardinalCleanup& cleanup : kCleanups)
    if (cleanup.mayMatch(text) && cleanup.pattern.search(text))
      text = replaceText(text, cleanup.word + " e", cleanup.word, -1);
  return text;
}

std::string NumberWords_PT::to_year(long long value, std::string, bool) const {
  // Uses the magnitude helper instead of negating, because the most negative value has no positive
  // counterpart in long long.
  if (value < 0) return magnitude_words(value) + " antes de Cristo";
  return to_cardinal(value);
}

// Walks the digits from the right, collects words in that order and reverses them at the end. Zero
// digits add empty words, so 0 yields an empty text.
std::string NumberWords_PT::to_ordinal(unsigned long long value) const {
  const std::string digits = std::to_string(value);
  std::vector<std::string> words;
  std::string pending;
  for (size_t p = 0; p < digits.size(); ++p) {
    const int digit = digits[digits.size() - 1 - p] - '0';
    if (p > 0 && p % 3 == 0) {
      // Looked up without inserting: the converter stays unchanged.
      auto it = thousand_ordinals.find(p);
      pending = it == thousand_ordinals.end() ? std::string() : it->second;
    }
    // The group word waits for the first non-zero digit of its group, so a group of zeros stays
    // silent. Being pushed before the digit words, it follows them after the reversal: 2000 gives
    // "segundo milésimo".
    if (digit != 0 && !pending.empty()) {
      words.push_back(pending);
      pending.clear();
    }
    words.push_back(map_get_throw(ordinal_words[p % 3], digit));
  }
  // Reversed, joined by single spaces; empty pieces leave no gap.
  std::string text;
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    if (it->empty()) continue;
    if (!text.empty()) text += ' ';
    text += *it;
  }
  // A leading one is not spoken before a group word: 1234 starts as "primeiro milésimo" and loses
  // nine code points, the word and its space. The value 1 itself keeps "primeiro".
  if (text.compare(0, 8, "primeiro") == 0 && digits != "1") {
    std::u32string points = StringUtils::u8_to_u32(text);
    text = StringUtils::u32_to_u8(points.size() > 9 ? points.substr(9) : std::u32string());
  }
  return text;
}

// ---------------------------------------------------------------------------

void NumberWords_PT_BR::setup() {
  // Must run before the changes below, or it would overwrite them. The low list counts down from
  // 20, so index 1 is 19, 3 is 17 and 4 is 16.
  NumberWords_PT::setup();
  low_numwords[1] = "dezenove";
  low_numwords[3] = "dezessete";
  low_numwords[4] = "dezesseis";
  // Here each group of three digits has its own name, so 10^9 is "bilionésimo" instead of a
  // compound.
  thousand_ordinals = {{3, "milésimo"},
                       {6, "milionésimo"},
                       {9, "bilionésimo"},
                       {12, "trilionésimo"},
                       {15, "quadrilionésimo"}};
}

void NumberWords_PT_BR::set_high_numwords(const std::vector<std::string>& words) {
  // The first word takes the highest exponent. Four words start at 15 and step down to 6, and just
  // the last two, at 10^9 and 10^6, are entered.
  long long n = 3 + 3 * static_cast<long long>(words.size());
  for (const std::string& word : words) {
    if (n <= 9) {
      unsigned long long power = 1;
      for (long long i = 0; i < n; ++i) power *= 10;
      numwords[power] = word + "ilhão";
    }
    n -= 3;
  }
}

NumWordsPair NumberWords_PT_BR::merge(const NumWordsPair& left, const NumWordsPair& right) const {
  return merge_pt(left, right, false);
}

// Calls the base conversion directly, because the European cleanup would already have removed the
// " e " searched for here. It puts a comma in its place, so 1234 becomes "mil, duzentos e trinta e
// quatro", and changes one occurrence per scale word.
std::string NumberWords_PT_BR::to_cardinal(long long value) const {
  static const std::vector<CardinalCleanup> kCleanups =
      compileCleanups({"mil", "milhão", "milhões", "bilhão", "bilhões", "trilhão", "trilhões", "quatrilhão",
                       "quatrilhões"},
                      " e \\w*entos? (?=.*e)");
  std::string text = NumberWords_Base::to_cardinal(value);
  for (const CardinalCleanup& cleanup : kCleanups)
    if (cleanup.mayMatch(text) && cleanup.pattern.search(text))
      text = replaceText(text, cleanup.word + " e", cleanup.word + ",", 1);
  return text;
}

}  // namespace lexon
