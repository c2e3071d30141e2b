// Numbers of ordinary Brazilian text through lexon_NormalizeUTF8, in
// "pt_br" and "pt_br_ipa": the written forms that used to lose a number,
// change its value or say a word twice, and a seeded sweep over the common
// written forms of numbers (grouped by points or spaces, money with scale
// words, dates in every order, ordinals, signs, quoted, before every mark)
// checking that none of that happens.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class PortugueseNumbersThirdRound : public Session {
protected:
  static void SetUpTestSuite() { start("pt_br", {"pt_br", "pt_br_ipa"}); }
};

const char* const kNames[] = {"pt_br", "pt_br_ipa"};

bool hasAsciiDigit(const std::string& text) { return text.find_first_of("0123456789") != std::string::npos; }

TEST_F(PortugueseNumbersThirdRound, GroupedDecimalsTimesSignsAndFractionsKeepTheirValue) {
  struct Case {
    const char* text;
    const char* reading;  // these words, in a row
  };
  const Case cases[] = {
      // A number grouped in thousands with a decimal comma, alone or before its unit.
      {"Custa 1.234,56 reais.", "Custa mil duzentos e trinta e quatro vírgula cinco seis reais"},
      {"São 10.000,00 reais.", "São dez mil reais"},  // ",00" reads as "10000,00" does: no decimals
      {"Pesa 1.000,5 kg.", "Pesa mil vírgula cinco quilogramas"},
      {"Faz 1.234,56 °C.", "Faz mil duzentos e trinta e quatro vírgula cinco seis graus Celsius"},
      {"Mede 1.500,5 km.", "Mede mil e quinhentos vírgula cinco quilômetros"},
      {"Pesa 1.000g hoje.", "Pesa mil gramas hoje"},
      // A time with a unit mark after its minutes, or with seconds.
      {"Chega às 16:30h.", "Chega às dezesseis horas e trinta minutos"},
      {"Chega às 16h30min.", "Chega às dezesseis horas e trinta minutos"},
      {"Foi às 10:30:45 hoje.", "Foi às dez horas e trinta minutos e quarenta e cinco segundos hoje"},
      // Minus signs; a hyphen between numbers stays a range.
      {"Fazia -5 °C lá.", "Fazia menos cinco graus Celsius lá"},
      {"Fazia \u221230 graus.", "Fazia menos trinta graus"},
      {"Caiu -3,5% hoje.", "Caiu menos três vírgula cinco por cento hoje"},
      {"De 10-20 dias.", "De dez até vinte dias"},
      {"O COVID-19 voltou.", "C O V I D dezenove voltou"},
      // Fractions of one character read as their slash form is read.
      {"Use ½ xícara.", "Use um segundos xícara"},
      {"Use 1½ xícara.", "Use um e um segundos xícara"},
      {"Use ¼ e ¾.", "Use um quartos e três quartos"},
      // Percentages grouped in thousands or above ten thousand.
      {"Subiu 1.000% hoje.", "Subiu mil por cento hoje"},
      {"Subiu 10001% hoje.", "Subiu dez mil e um por cento hoje"},
      {"Subiu 1.000,5% hoje.", "Subiu mil vírgula cinco por cento hoje"},
      // A date of one-digit day and month is no fraction.
      {"Em 1/2/2020 foi.", "Em primeiro de fevereiro de dois mil e vinte foi"},
      {"Em 05/03/2021 foi.", "Em cinco de março de dois mil e vinte e um foi"},
      // A number after an opening bracket or a currency sign is read whole.
      {"Foram (1.234) votos.", "Foram mil duzentos e trinta e quatro votos"},
      {"Custa €1.500 hoje.", "Custa mil e quinhentos hoje"},
      // A unit glued to a decimal number; the ordinal indicator for the degree sign.
      {"Ele tem 1,80m de altura.", "Ele tem um vírgula oito m de altura"},
      {"Faz 25ºC hoje.", "Faz vinte e cinco graus Celsius hoje"},
      {"Tem 10cm hoje.", "Tem dez cm hoje"},
      // Groups after spaces of any kind; a list of such groups longer than a number stays a list.
      {"Contamos 6\u00A0769 votos.", "Contamos seis mil, setecentos e sessenta e nove votos"},
      {"São 1 234 567 pessoas.", "São um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete pessoas"},
      {"Custa R$ 1\u202F234,56 hoje.", "Custa mil, duzentos e trinta e quatro reais e cinquenta e seis centavos hoje"},
      {"Leia 100 200 300 400 500 600 700 agora.", "Leia cem duzentos trezentos quatrocentos quinhentos seiscentos setecentos agora"},
      // Quoted with a plain apostrophe (typographic quotes reach the engine as one).
      {"Disse \u201851,5\u2019 hoje.", "Disse 'cinquenta e um vírgula cinco'"},
      {"Disse '305 reais' hoje.", "Disse 'trezentos e cinco reais'"},
      // Plus, plus-minus and times signs.
      {"Subiu +2,5 hoje.", "Subiu mais dois vírgula cinco hoje"},
      {"Erro de \u00B10,5 hoje.", "Erro de mais ou menos zero vírgula cinco hoje"},
      {"Mede 10\u00D78 metros.", "Mede dez por oito metros"},
      {"Mede 3 \u00D7 4 metros.", "Mede três por quatro metros"},
      // Sums and numbers with scale words.
      {"Custou R$ 20,5 mil ontem.", "Custou vinte vírgula cinco mil reais ontem"},
      {"Custou US$ 24 mil ontem.", "Custou vinte e quatro mil dólares ontem"},
      {"Custou R$ 3 bi ontem.", "Custou três bilhões de reais ontem"},
      {"Eram 1,5 mi de pessoas.", "Eram um vírgula cinco milhão de pessoas"},
  };
  for (const char* language : kNames) {
    for (const Case& c : cases) {
      const std::string out = normalized(c.text, language);
      const std::string context = readingContext(language, c.text, out);
      expectReadsInARow(out, c.reading, context);
      EXPECT_FALSE(hasAsciiDigit(out)) << context;
    }
  }
}

// ---- the sweep ---------------------------------------------------------------

// A number written in a sentence, and the same number written without
// grouping when the form groups it (empty otherwise).
struct Written {
  std::string text;
  std::string plain;
};

std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

class Forms {
public:
  explicit Forms(uint32_t seed) : random_(seed) {}

  uint64_t below(uint64_t bound) { return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random_); }
  uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }
  std::string decimals() { return std::to_string(between(1, 9)) + (below(2) ? std::to_string(below(10)) : ""); }
  std::string twoDigits(uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  Written next() {
    switch (below(32)) {
      case 0: return {std::to_string(below(1000000000)), ""};
      case 1: {
        // Up to the largest value the plain digits are read as words for:
        // a plain run of ten digits or more is read digit by digit.
        const uint64_t n = between(1000, 999999999);
        return {grouped(n), std::to_string(n)};
      }
      case 2: return {std::to_string(below(100000)) + "," + decimals(), ""};
      case 3: {
        const uint64_t n = between(1000, 99999999);
        const std::string d = decimals();
        return {grouped(n) + "," + d, std::to_string(n) + "," + d};
      }
      case 4: {
        const uint64_t n = between(1000, 9999999);
        const std::string cents = twoDigits(below(100));
        return {"R$ " + grouped(n) + "," + cents, "R$ " + std::to_string(n) + "," + cents};
      }
      case 5: return {(below(2) ? "US$ " : "$") + std::to_string(between(1, 99999)), ""};
      case 6: {
        const uint64_t n = between(1000, 9999999);
        const std::string currency = below(2) ? " reais" : " €";
        return {grouped(n) + currency, std::to_string(n) + currency};
      }
      case 7: {
        const uint64_t n = between(1000, 9999999);
        return {"€" + grouped(n), "€" + std::to_string(n)};
      }
      case 8: {
        const std::string p = std::to_string(below(200)) + (below(2) ? "," + decimals() : "");
        return {p + (below(2) ? "%" : " %"), ""};
      }
      case 9: {
        const uint64_t n = between(1000, 999999);
        return {grouped(n) + "%", std::to_string(n) + "%"};
      }
      case 10: {
        static const char* const signs[] = {"-", "\u2212", "+"};
        const std::string number = std::to_string(between(1, 9999)) + (below(2) ? "," + decimals() : "");
        return {signs[below(3)] + number, ""};
      }
      case 11: return {std::to_string(between(1, 9)) + "/" + std::to_string(between(2, 9)), ""};
      case 12: {
        static const char* const fractions[] = {"½", "¼", "¾", "⅓", "⅔", "⅛"};
        return {(below(2) ? std::to_string(between(1, 20)) : "") + fractions[below(6)], ""};
      }
      case 13: {
        const uint64_t day = between(1, 28), month = between(1, 12);
        const std::string year = below(3) ? std::to_string(between(1900, 2099)) : twoDigits(below(100));
        const bool padded = below(2);
        return {(padded ? twoDigits(day) : std::to_string(day)) + "/" +
                    (padded ? twoDigits(month) : std::to_string(month)) + "/" + year,
                ""};
      }
      case 14: return {twoDigits(between(13, 28)) + "/" + twoDigits(between(1, 12)), ""};  // a date without a year
      case 15: {
        const std::string h = twoDigits(below(24)), m = twoDigits(below(60)), s = twoDigits(below(60));
        static const char* const shapes[] = {"%h:%m", "%h:%m:%s", "%hh%m", "%hh", "%h:%mh", "%hh%mmin"};
        std::string out = shapes[below(6)];
        for (auto [mark, value] : {std::pair<const char*, std::string>{"%h", h}, {"%m", m}, {"%s", s}}) {
          const size_t at = out.find(mark);
          if (at != std::string::npos) out.replace(at, 2, value);
        }
        return {out, ""};
      }
      case 16: {
        static const char* const pairs[] = {"24/7", "50/50", "9/11", "6/15"};
        return {pairs[below(4)], ""};
      }
      case 17: return {(below(2) ? "anos " : "década de ") + std::to_string(below(2) ? between(1, 9) * 10 : between(190, 202) * 10), ""};
      case 18: {
        static const char* const units[] = {" km", " kg", "kg", "g",  " °C", "°C", "ºC", " km/h",
                                            " m²", " m³", " ha", "cm", "m", " ml", " cm"};
        return {std::to_string(between(1, 999)) + (below(2) ? "," + decimals() : "") + units[below(15)], ""};
      }
      case 19: {
        static const char* const units[] = {" kg", "g", " km", " °C"};
        const uint64_t n = between(1000, 999999);
        const std::string unit = units[below(4)];
        return {grouped(n) + unit, std::to_string(n) + unit};
      }
      case 20: return {"-" + std::to_string(between(1, 40)) + (below(2) ? " °C" : "°C"), ""};
      case 21: return {std::to_string(between(1, 99)) + (below(2) ? "º" : "ª"), ""};
      case 22: {
        // A range, its dash joined or spaced on either side.
        static const char* const dashes[] = {"-", " - ", " -", "\u2013", " \u2013 "};
        return {std::to_string(between(1, 99)) + dashes[below(5)] + std::to_string(between(100, 999)), ""};
      }
      case 23: {
        const uint64_t n = between(1000, 999999);
        return {"(" + grouped(n) + ")", "(" + std::to_string(n) + ")"};
      }
      case 24: {
        // Grouped by spaces: plain, no-break, narrow no-break, thin.
        static const char* const spaces[] = {" ", "\u00A0", "\u202F", "\u2009"};
        const uint64_t n = between(1000, 999999999);
        std::string text = grouped(n);
        const std::string space = spaces[below(4)];
        for (size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at)) text.replace(at, 1, space);
        const std::string d = below(2) ? "," + decimals() : "";
        return {text + d, std::to_string(n) + d};
      }
      case 25: {
        // Money with a scale word, full or short.
        static const char* const symbols[] = {"R$ ", "US$ ", "R$", "$"};
        static const char* const scales[] = {" mil", " mi", " bi", " milhões", " bilhões", " tri"};
        return {symbols[below(4)] + std::to_string(between(2, 999)) + (below(2) ? "," + decimals() : "") +
                    scales[below(6)],
                ""};
      }
      case 26: {
        const uint64_t year = between(1900, 2099), month = between(1, 12), day = between(1, 28);
        return {std::to_string(year) + "-" + twoDigits(month) + "-" + twoDigits(day), ""};
      }
      case 27: {
        static const char* const marks[] = {".", "-"};
        const std::string mark = marks[below(2)];
        return {twoDigits(between(1, 28)) + mark + twoDigits(between(1, 12)) + mark + std::to_string(between(1900, 2099)),
                ""};
      }
      case 28: {
        static const char* const forms[] = {"º", "ª", ".º", ".ª", " º", " ª"};
        return {std::to_string(between(1, 99)) + forms[below(6)], ""};
      }
      case 29: {
        static const char* const signs[] = {"+", "\u00B1"};
        return {signs[below(2)] + std::to_string(between(1, 999)) + (below(2) ? "," + decimals() : ""), ""};
      }
      case 30: return {std::to_string(between(2, 999)) + (below(2) ? "," + decimals() : "") + (below(2) ? " mi" : " bi"), ""};
      default: {
        // Quoted with quotes a writer types or a word processor makes.
        static const char* const quotes[][2] = {{"'", "'"}, {"\u2018", "\u2019"}, {"\"", "\""},
                                                {"\u201C", "\u201D"}, {"\u00AB", "\u00BB"}};
        const auto& q = quotes[below(5)];
        const std::string number = std::to_string(between(1, 99999)) + (below(2) ? "," + decimals() : "");
        return {q[0] + number + q[1], ""};
      }
    }
  }

private:
  std::mt19937 random_;
};

// Words that only a number reading brings into these sentences.
bool numberWord(const std::string& word) {
  static const std::set<std::string> kWords = {
      "zero",      "um",        "uma",       "dois",      "três",      "quatro",     "cinco",     "seis",
      "sete",      "oito",      "nove",      "dez",       "onze",      "doze",       "treze",     "catorze",
      "quinze",    "dezesseis", "dezessete", "dezoito",   "dezenove",  "vinte",      "trinta",    "quarenta",
      "cinquenta", "sessenta",  "setenta",   "oitenta",   "noventa",   "cem",        "cento",     "duzentos",
      "trezentos", "quatrocentos", "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos",
      "mil",       "milhão",    "milhões",   "bilhão",    "bilhões",   "primeiro",   "segundo",   "terceiro",
      "meia-noite", "meio-dia", "vírgula",   "menos",     "mais",      "primeira",   "segunda",   "terceira"};
  if (kWords.count(word)) return true;
  // Ordinals beyond the third ("quarto", "décimo", "vigésima", "oitava", "nona").
  return word.find("ésim") != std::string::npos || word.rfind("quart", 0) == 0 || word.rfind("quint", 0) == 0 ||
         word.rfind("sext", 0) == 0 || word.rfind("sétim", 0) == 0 || word.rfind("oitav", 0) == 0 ||
         word.rfind("non", 0) == 0 || word.rfind("décim", 0) == 0 || word.rfind("terç", 0) == 0 || word.rfind("segundos", 0) == 0;
}

// The words of a reading without the marks that end a sentence after them.
std::vector<std::string> bareWords(const std::string& text) {
  std::vector<std::string> words;
  for (std::string word : wordsOf(text)) {
    for (bool cut = true; cut && !word.empty();) {
      cut = false;
      for (const std::string mark : {"!", "?", ";", ":", "\u2026", ".", ","}) {
        if (word.size() >= mark.size() && word.compare(word.size() - mark.size(), mark.size(), mark) == 0) {
          word.erase(word.size() - mark.size());
          cut = true;
        }
      }
    }
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

TEST_F(PortugueseNumbersThirdRound, SweepOfWrittenNumbersKeepsEveryNumberOnceWithItsValue) {
  struct Frame {
    const char* before;
    const char* after;
  };
  const Frame frames[] = {{"Foram", "ontem."}, {"O valor era", "na semana."}, {"Em", "houve festa."}};
  // Marks a number stands right before, mid-sentence or at the sentence's end.
  const char* const marks[] = {"", ",", ";", ":", "", "!", "?", "…", "."};
  Forms forms(20261218);
  for (int i = 0; i < 400; ++i) {
    const Written number = forms.next();
    const Frame& frame = frames[i % 3];
    const std::string mark = marks[forms.below(9)];
    // A mark that ends the sentence leaves out the words after the number.
    const bool atEnd = mark == "!" || mark == "?" || mark == "…" || mark == ".";
    const std::string after = atEnd ? "" : " " + std::string(frame.after);
    const std::string sentence = std::string(frame.before) + " " + number.text + mark + after;
    const std::string without = std::string(frame.before) + mark + after;
    for (const char* language : kNames) {
      const std::string out = normalized(sentence.c_str(), language);
      const std::vector<std::string> words = bareWords(out);
      const std::string context = std::string(language) + " \"" + sentence + "\" -> \"" + out + "\"";
      // 1. The number does not vanish: number words stand where it stood.
      EXPECT_NE(words, bareWords(normalized(without.c_str(), language))) << context;
      EXPECT_TRUE(std::any_of(words.begin(), words.end(), numberWord)) << context;
      // 2. No digit is left.
      EXPECT_FALSE(hasAsciiDigit(out)) << context;
      // 3. Grouped, the number reads as it does written plainly.
      if (!number.plain.empty()) {
        const std::string plain = std::string(frame.before) + " " + number.plain + mark + after;
        EXPECT_EQ(words, bareWords(normalized(plain.c_str(), language))) << context << " / " << number.plain;
      }
      // 4. No word is said twice unless the number's own reading repeats it
      // ("vírgula cinco cinco" of ",55").
      EXPECT_EQ(doubled(words), doubled(bareWords(normalized(number.text.c_str(), language)))) << context;
    }
  }
}

}  // namespace
