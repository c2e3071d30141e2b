// Numbers in ordinary Spanish sentences, read through the exported functions
// in both Spanish names: the readings that keep every number, its value and
// one article, and a seeded sweep over the common written forms of numbers
// that checks that none vanishes, no digit is left, a grouped number reads as
// the same number written plainly, and no word is said twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

const char* const kNames[] = {"es_us", "es_us_ipa"};

// The words of a normalised text, without the pause commas and the points
// after words.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c == ' ' || c == '\n' || c == '\t') {
      while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Whether the words of `phrase` stand in a row among `words`.
bool holdsInARow(const std::vector<std::string>& words, const std::string& phrase) {
  return (" " + joined(words) + " ").find(" " + joined(wordsOf(phrase)) + " ") != std::string::npos;
}

// Words standing right after the same word ("las las").
std::string doubledWords(const std::vector<std::string>& words) {
  std::string found;
  for (size_t i = 1; i < words.size(); ++i)
    if (words[i] == words[i - 1]) found += words[i] + " ";
  return found;
}

bool hasAsciiDigit(const std::string& text) {
  for (char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// A sentence and the words its reading must hold in a row, in both names,
// with no digit left and no word said twice.
struct ReadingCase {
  const char* text;
  const char* reading;  // words that must stand in a row
  std::vector<const char*> absent;
};

class SpanishNumbersInText : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new lexon_fixtures::ScratchDir();
    lexon_fixtures::en_es::writeAll(dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    folder_ = dir_->path().string();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    options.dataPath = folder_.c_str();
    lexon_InitializeEx(&options);
    for (const char* name : kNames) lexon_EnableLanguage(name);
  }
  void TearDown() override { lexon_Finalize(); }

  // The normalised text; the phonemes of the same text must come without error too.
  static std::string normalized(const std::string& text, const char* name) {
    int err = -1;
    char* out = lexon_NormalizeUTF8(text.c_str(), name, &err);
    EXPECT_EQ(err, LEXON_OK) << name << ": " << text;
    const std::string result = out ? out : "";
    lexon_Free(out);
    err = -1;
    char* phonemes = lexon_PhoneticizeUTF8(text.c_str(), name, &err);
    EXPECT_EQ(err, LEXON_OK) << name << " phonemes: " << text;
    lexon_Free(phonemes);
    return result;
  }

  static std::string phonemes(const std::string& text, const char* name) {
    int err = -1;
    char* out = lexon_PhoneticizeUTF8(text.c_str(), name, &err);
    EXPECT_EQ(err, LEXON_OK) << name << " phonemes: " << text;
    const std::string result = out ? out : "";
    lexon_Free(out);
    return result;
  }

  // Each case's reading holds its words in a row, in both names, with no
  // digit left and no word said twice.
  static void expectReadings(const std::vector<ReadingCase>& cases) {
    for (const char* name : kNames) {
      for (const ReadingCase& c : cases) {
        const std::string out = normalized(c.text, name);
        const std::vector<std::string> words = wordsOf(out);
        SCOPED_TRACE(std::string(name) + ": " + c.text + " read as: " + out);
        EXPECT_TRUE(holdsInARow(words, c.reading)) << c.reading;
        for (const char* word : c.absent) EXPECT_FALSE(holdsInARow(words, word)) << word;
        EXPECT_FALSE(hasAsciiDigit(out));
        EXPECT_EQ(doubledWords(words), "");
      }
    }
  }

  static lexon_fixtures::ScratchDir* dir_;
  std::string folder_;
};

lexon_fixtures::ScratchDir* SpanishNumbersInText::dir_ = nullptr;

TEST_F(SpanishNumbersInText, EveryNumberKeepsItsValueAndOneArticle) {
  const std::vector<ReadingCase> cases = {
      // The article written before a time gives way to the time's own.
      {"Llegó a las 13:15.", "Llegó a la una y quince", {"las"}},
      {"Es la 10:30.", "Es las diez y treinta", {"la"}},
      {"Nos vemos a las 10:30.", "Nos vemos a las diez y treinta", {"la"}},
      // A day and a month after "el", "del" or "al" are a date without a year.
      {"Llega el 15/6 a casa.", "Llega el quince de junio a casa", {}},
      {"Vuelve al 3/3", "Vuelve al tres de marzo", {}},
      {"Desde el 1/1 hasta el 31/12.", "Desde el uno de enero hasta el treinta y uno de diciembre", {}},
      // Minus and plus signs.
      {"Hizo -5 °C allí.", "Hizo menos cinco grados centígrados allí", {}},
      {"Hizo \u221230 grados.", "Hizo menos treinta grados", {}},
      {"Estamos a +5 ahora.", "Estamos a más cinco ahora", {}},
      {"Del 10-20 de mayo.", "Del diez veinte de mayo", {"menos"}},
      // Fractions written as one character, alone or after a whole number.
      {"Añade ½ taza.", "Añade un medio taza", {}},
      {"Añade 1½ tazas.", "Añade uno y medio tazas", {}},
      {"Son ¼ y ¾.", "Son un cuarto y tres cuartos", {}},
      {"Pesa 2⅔ kilos.", "Pesa dos y dos tercios kilos", {}},
      // Seconds after the minutes.
      {"La hora era 10:30:45 hoy.", "La hora era las diez y treinta con cuarenta y cinco segundos hoy", {}},
      // A comma before one or two digits is a decimal comma; before exactly
      // three it stays a thousands separator.
      {"Subió 12,5 % hoy.", "Subió doce coma cinco por ciento hoy", {}},
      {"Queda 0,5 litros.", "Queda cero coma cinco litros", {}},
      {"Cuesta 28,79 €.", "Cuesta veintiocho coma siete nueve euros", {}},
      {"Subió 12,5% hoy.", "Subió doce coma cinco por ciento hoy", {}},
      {"Mide 7,5 km.", "Mide siete coma cinco kilómetros", {}},
      {"Son 1,000 personas.", "Son mil personas", {}},
      {"Costó 1.234,56 € ayer.", "Costó mil doscientos treinta y cuatro coma cinco seis euros ayer", {}},
      // A slash between two numbers: a simple fraction, or the two numbers.
      {"Comí 3/4 del pastel.", "Comí tres cuartos del pastel", {}},
      {"Abierto 24/7 ahora.", "Abierto veinticuatro siete ahora", {}},
      // Decades.
      {"La música de los '90 era buena.", "La música de los noventa era buena", {}},
      {"En los 80s hubo paz.", "En los ochenta hubo paz", {"segundos"}},
      // Readings kept as they were.
      {"Abre a las 9:00.", "Abre a las nueve y cero", {}},
      {"Llega a las 13:15.", "Llega a la una y quince", {}},
      {"Cuesta $5.50 hoy.", "Cuesta cinco punto cinco dólares hoy", {}},
      {"Nació el 25/12/2020.", "Nació el veinticinco de diciembre de dos mil veinte", {}},
  };
  expectReadings(cases);
}

TEST_F(SpanishNumbersInText, NumbersInEveryWrittenFormAreRead) {
  const std::vector<ReadingCase> cases = {
      // A "-" after a number and a space is the dash of a range.
      {"Niños de 5 -10 años.", "Niños de cinco diez años", {"menos"}},
      {"Niños de 5 - 10 años.", "Niños de cinco diez años", {"menos"}},
      {"Niños de 5-10 años.", "Niños de cinco diez años", {"menos"}},
      {"Entre 5 y -10 grados.", "Entre cinco y menos diez grados", {}},
      // Groups of three digits after a space, a no-break space, a narrow
      // no-break space or a thin space.
      {"Viven 10 000 personas.", "Viven diez mil personas", {"cero"}},
      {"Viven 10\u00a0000 personas.", "Viven diez mil personas", {"cero"}},
      {"Viven 10\u202f000 personas en la casa.", "Viven diez mil personas en la casa", {"cero"}},
      {"Viven 10\u2009000 personas.", "Viven diez mil personas", {"cero"}},
      {"Son 1 234 567 votos.", "Son un millón doscientos treinta y cuatro mil quinientos sesenta y siete votos", {}},
      {"Pesa 10 000,5 kg.", "Pesa diez mil coma cinco kilogramos", {}},
      // Quotation marks and the ellipsis beside a number.
      {"We saw 358… there.", "We saw trescientos cincuenta y ocho there", {}},
      {"Dijo «358» ayer.", "Dijo trescientos cincuenta y ocho ayer", {}},
      {"Dijo „358“ ayer.", "Dijo trescientos cincuenta y ocho ayer", {}},
      {"Dijo '358' ayer.", "Dijo trescientos cincuenta y ocho ayer", {}},
      {"Dijo «358».", "Dijo trescientos cincuenta y ocho", {}},
      {"Dijo \"5\" aquí.", "Dijo cinco aquí", {}},
      {"Dijo “10” aquí.", "Dijo diez aquí", {}},
      {"¿Cuántos? ¡15!", "Cuántos quince", {}},
      // Two points cannot be a decimal point; one still is.
      {"Dijeron 86.434.411 personas.",
       "Dijeron ochenta y seis millones cuatrocientos treinta y cuatro mil cuatrocientos once personas",
       {}},
      {"Hay 1.5 litros.", "Hay uno punto cinco litros", {}},
      // A date written year first.
      {"El total fue el 2014-10-28.", "El total fue el veintiocho de octubre de dos mil catorce", {}},
      {"Desde 2014/10/28 no.", "Desde el veintiocho de octubre de dos mil catorce no", {}},
      // Letters and digits in one word, also at the sentence's end.
      {"Llegó a las 14h21.", "Llegó a las catorce h veintiuno", {}},
      {"Llegó a las 14h21 ayer.", "Llegó a las catorce h veintiuno ayer", {}},
      // Ordinals of every written form.
      {"Quedó 1.º hoy.", "Quedó primero hoy", {}},
      {"Quedó 1.ª hoy.", "Quedó primero hoy", {}},
      {"Quedó 2do hoy.", "Quedó segundo hoy", {}},
      {"Quedó 3ra hoy.", "Quedó tercero hoy", {}},
      {"Es el 1.er día.", "Es el primero día", {}},
      // A unit or an article between the number and the marks.
      {"Midió '84cm' ayer.", "Midió ochenta y cuatro centímetros ayer", {}},
      {"Duró «7 h» ayer.", "Duró siete horas ayer", {}},
      {"Dijo 'las 2:16' hoy.", "Dijo las dos y dieciseis hoy", {}},
      {"Dijo «el 3/9» hoy.", "Dijo el tres de septiembre hoy", {}},
      // Money with a space after the sign or a country's capitals before it.
      {"Costó € 82 ayer.", "Costó ochenta y dos euros ayer", {}},
      {"Costó US$210 ayer.", "Costó &%US%& doscientos diez dólares ayer", {}},
      {"Costó MX$ 50 ayer.", "Costó &%MX%& cincuenta dólares ayer", {}},
      {"Costó «US$ 50» ayer.", "Costó &%US%& cincuenta dólares ayer", {}},
      // Three numbers or more joined by points, and "±".
      {"Instale la versión 6.20.1 hoy.", "Instale la versión seis punto veinte punto uno hoy", {}},
      {"Varía ±4 grados.", "Varía más menos cuatro grados", {}},
      // Ten characters or more keep the decimal comma.
      {"Costó 1.229.795,35 €.",
       "Costó un millón doscientos veintinueve mil setecientos noventa y cinco coma tres cinco euros",
       {}},
      // A whole number and a fraction apart, the sign of "número", a
      // quoted word of letters and digits.
      {"Añade 3 ¾ tazas.", "Añade tres y tres cuartos tazas", {}},
      {"Vive en el n.º 12 y el Nº 5.", "Vive en el número doce y el Número cinco", {}},
      {"Compró un \"MP3\" ayer.", "Compró un &%MP%& tres ayer", {}},
      // A phone number is no grouped number.
      {"Llame al (676) 090-6978 hoy.", "seiscientos setenta y seis noventa", {"mil noventa"}},
      {"Llame al 555 123 4567 hoy.", "quinientos cincuenta y cinco ciento veintitrés", {}},
      // Digits no pattern takes are read, never dropped.
      {"Costó S/573 ayer.", "S quinientos setenta y tres ayer", {}},
      {"La versión v6.1 salió.", "v seis punto uno salió", {}},
  };
  expectReadings(cases);
}

// Any white space between two words separates them for the phonemes as a
// space does: every word after it is said.
TEST_F(SpanishNumbersInText, EveryWhiteSpaceSeparatesWordsForThePhonemes) {
  struct Frame {
    std::string text;
    std::vector<const char*> spaces;
  };
  const std::vector<const char*> everySpace = {"\t",      "\u00a0", "\u2007", "\u2009",
                                               "\u202f", "\u3000", "\u2002", "\u205f"};
  // The spaces that group digits keep the number whole, as a space does.
  const std::vector<Frame> frames = {
      {"Hola{}mundo y la casa.", everySpace},
      {"Viven 10{}000 personas en la casa.", {"\u00a0", "\u2007", "\u2009", "\u202f"}},
  };
  for (const char* name : kNames) {
    for (const Frame& f : frames) {
      const std::string& frame = f.text;
      const size_t at = frame.find("{}");
      const std::string plain = phonemes(frame.substr(0, at) + " " + frame.substr(at + 2), name);
      ASSERT_GE(std::count(plain.begin(), plain.end(), ' '), 4) << name << ": " << plain;
      for (const char* space : f.spaces) {
        const std::string text = frame.substr(0, at) + space + frame.substr(at + 2);
        EXPECT_EQ(phonemes(text, name), plain) << name << ": " << text;
      }
    }
  }
}

// One generated sentence: the text, the same sentence without the number,
// and, for a number in a grouped or decimal-comma form, the same sentence
// with the number written plainly.
struct Sentence {
  std::string form;
  std::string text;
  std::string without;
  std::string plain;  // empty: no plain form
};

class Generator {
public:
  explicit Generator(unsigned seed) : random_(seed) {}

  Sentence next() {
    const int form = pick(0, 19);
    switch (form) {
      case 0: {  // an integer grouped in thousands
        const long long n = pickLong(1000, 999999999);
        return sentence("grouped integer", "Había {} personas.", grouped(n), std::to_string(n));
      }
      case 1: {  // a decimal with a point, grouped (under ten characters, so read as a number)
        const long long n = pickLong(1000, 99999);
        const std::string decimals = decimalDigits();
        return sentence("grouped decimal", "Mide {} metros de largo.", grouped(n) + "." + decimals,
                        std::to_string(n) + "." + decimals);
      }
      case 2: {  // a decimal comma
        const std::string whole = std::to_string(pick(0, 9999));
        const std::string decimals = decimalDigits(pick(1, 2));
        return sentence("decimal comma", "Pesa {} kilos.", whole + "," + decimals, whole + "." + decimals);
      }
      case 3: {  // a sign before the amount
        const long long n = pickLong(1, 9999999);
        const char* sign = pickOf({"$", "€", "£", "¥"});
        return sentence("amount, sign before", "Cuesta {} hoy.", sign + grouped(n), sign + std::to_string(n));
      }
      case 4: {  // a sign after the amount, glued or after a space, with decimals
        const std::string whole = std::to_string(pick(1, 999));
        const std::string decimals = decimalDigits(2);
        const std::string gap = pick(0, 1) ? " " : "";
        return sentence("amount, sign after", "Cuesta {} en total.", whole + "," + decimals + gap + "€",
                        whole + "." + decimals + gap + "€");
      }
      case 5: {  // a percentage
        const std::string whole = std::to_string(pick(0, 100));
        const std::string decimals = decimalDigits(1);
        const std::string gap = pick(0, 1) ? " " : "";
        return sentence("percentage", "Subió {} este año.", whole + "," + decimals + gap + "%",
                        whole + "." + decimals + gap + "%");
      }
      case 6: {  // a signed number
        const char* sign = pickOf({"-", "+", "\u2212"});
        return sentence("signed", "La cifra fue {} ayer.", sign + std::to_string(pick(1, 9999)), "");
      }
      case 7: {  // a fraction with a slash
        const int denominator = pick(2, 10);
        return sentence("fraction", "Comí {} del pastel.",
                        std::to_string(pick(1, denominator - 1)) + "/" + std::to_string(denominator), "");
      }
      case 8: {  // a fraction as one character, alone or after a whole number
        const char* fraction = pickOf({"½", "¼", "¾", "⅓", "⅔", "⅛"});
        const std::string whole = pick(0, 1) ? std::to_string(pick(1, 20)) : "";
        return sentence("fraction character", "Añade {} tazas.", whole + fraction, "");
      }
      case 9: {  // a date with a year
        const char* separator = pickOf({"/", "-", "."});
        return sentence("date with year", pickOf({"Llegó el {} a casa.", "Nació {} en Lima."}),
                        std::to_string(pick(1, 28)) + separator + std::to_string(pick(1, 12)) + separator +
                            std::to_string(pick(1990, 2030)),
                        "");
      }
      case 10:  // a date without a year
        return sentence("date without year",
                        pickOf({"Llega el {} a casa.", "Vuelve al {} otra vez.", "Antes del {} no."}),
                        std::to_string(pick(1, 31)) + "/" + std::to_string(pick(1, 12)), "");
      case 11: {  // a time, with or without seconds
        std::string time = std::to_string(pick(0, 23)) + ":" + twoDigits(pick(0, 59));
        if (pick(0, 1)) time += ":" + twoDigits(pick(0, 59));
        return sentence("time", pickOf({"Llegó a las {} ayer.", "Es la {} ahora.", "Sale {} en punto."}), time, "");
      }
      case 12: {  // a pair with a slash (other tens, so the two readings share no first word)
        const int first = pick(11, 99);
        int second = pick(1, 99);
        while (second / 10 == first / 10) second = pick(1, 99);
        return sentence("pair", "Abierto {} siempre.", std::to_string(first) + "/" + std::to_string(second), "");
      }
      case 13:  // a decade
        return sentence("decade", pickOf({"La música de los {} era buena.", "En los años {} hubo paz."}),
                        std::to_string(pick(2, 9) * 10), "");
      case 14: {  // a unit, with a grouped or decimal-comma number
        const char* unit = pickOf({"km", "kg", "m", "mm", "ml", "°C", "km/h", "W", "min", "s"});
        if (pick(0, 1)) {
          const long long n = pickLong(1000, 999999);
          return sentence("unit", "Son {} ahora.", grouped(n) + " " + unit, std::to_string(n) + " " + unit);
        }
        const std::string whole = std::to_string(pick(0, 999));
        const std::string decimals = decimalDigits(1);
        return sentence("unit", "Son {} ahora.", whole + "," + decimals + " " + unit,
                        whole + "." + decimals + " " + unit);
      }
      case 15: {  // an ordinal
        const char* suffix = pickOf({"º", "ª", "er", "o", "a"});
        return sentence("ordinal", "Quedó {} en la carrera.", std::to_string(pick(1, 99)) + suffix, "");
      }
      case 16:  // a plain integer at the end of a sentence
        return sentence("integer", "El total es {}.", std::to_string(pickLong(0, 999999999)), "");
      case 18: {  // thousands grouped with points before a decimal comma
        const long long n = pickLong(1000, 999999);
        std::string withPoints = std::to_string(n);
        withPoints.insert(withPoints.size() - 3, ".");
        const std::string decimals = decimalDigits(pick(1, 2));
        return sentence("points and decimal comma",
                        pickOf({"Costó {} ayer.", "Costó {} € ayer.", "Pesa {} kg hoy."}),
                        withPoints + "," + decimals, std::to_string(n) + "," + decimals);
      }
      case 19: {  // a decade with an apostrophe or an "s": read as the decade written plainly
        const std::string decade = std::to_string(pick(2, 9) * 10);
        return sentence("decade, written short",
                        pickOf({"La música de los {} era buena.", "En los años {} hubo paz."}),
                        pickOf({"'", ""}) + decade + pickOf({"s", "'s", ""}), decade);
      }
      default: {  // an amount with a currency code
        const std::string whole = std::to_string(pick(1, 9999));
        return sentence("currency code", "Pagó {} ayer.", whole + "," + decimalDigits(2) + " USD", "");
      }
    }
  }

  // Forms a native writer uses beyond those above: numbers grouped by spaces
  // and points, beside every punctuation and quotation mark, money with scale
  // words and country prefixes, dates written year first or with points,
  // numbers joined to letters and units, and ordinals of every form.
  Sentence further() {
    switch (pick(0, 8)) {
      case 0: {  // grouped by a space of each kind
        const long long n = pickLong(1000, 999999999);
        const char* space = pickOf({" ", "\u00a0", "\u202f", "\u2009"});
        return sentence("grouped by spaces", "Había {} personas.", grouped(n, space), std::to_string(n));
      }
      case 1: {  // grouped by points, two groups or more
        const long long n = pickLong(1000000, 999999999);
        return sentence("grouped by points", "Había {} personas.", grouped(n, "."), std::to_string(n));
      }
      case 2: {  // beside a punctuation or quotation mark, mid-sentence or at the end
        const std::string n = std::to_string(pickLong(0, 99999));
        const char* open = pickOf({"\"", "“", "«", "„", "'", "‘", "¿", "¡", ""});
        const char* close = pickOf({"\"", "”", "»", "“", "'", "’", "…", "...", "", "?", "!"});
        const char* after = pickOf({" dijo él.", ".", ", dijo.", "; luego no.", ": nada.", "!", "?", "", "…"});
        // The marks add no word: the sentence reads as it does without them.
        const std::string frame = std::string("Contó ") + open + "{}" + close + after;
        Sentence marked = sentence("beside marks", frame, n, "");
        marked.plain = "Contó " + n + after;
        return marked;
      }
      case 3: {  // money with a scale word or letter, or a country prefix
        const std::string n = std::to_string(pick(1, 999));
        switch (pick(0, 2)) {
          case 0:
            return sentence("money, scale", "Costó {} ayer.",
                            pickOf({"$", "€"}) + n + pickOf({"M", "K", "B", " mil", " millones", " mil millones"}),
                            "");
          case 1:
            return sentence("money, scale words", "Costó {} ayer.",
                            n + pickOf({" millones de euros", " mil dólares", " millones de pesos"}), "");
          default:
            return sentence("money, country prefix", "Costó {} ayer.", pickOf({"US$", "MX$", "AR$", "COP$"}) + n,
                            "");
        }
      }
      case 4: {  // a date written year first, or with points
        const int year = pick(1950, 2030), month = pick(1, 12), day = pick(1, 28);
        if (pick(0, 1))
          return sentence("date, year first", "Firmó el {} en Lima.",
                          std::to_string(year) + pickOf({"-", "/"}) + twoDigits(month) + "-" + twoDigits(day), "");
        return sentence("date with points", "Firmó el {} en Lima.",
                        twoDigits(day) + "." + twoDigits(month) + "." + std::to_string(year), "");
      }
      case 5: {  // joined to a unit or to letters
        const std::string n = std::to_string(pick(1, 999));
        return sentence("joined to letters", "Tiene {} ahora.",
                        pickOf({"", "MP", "G", "A", "v"}) + n + pickOf({"km", "kg", "V", "W", "h", "mm", "x4", ""}),
                        "");
      }
      case 6: {  // a time written with an "h"
        return sentence("time with h", pickOf({"Llegó a las {}.", "Llegó a las {} ayer."}),
                        std::to_string(pick(0, 23)) + "h" + twoDigits(pick(0, 59)), "");
      }
      case 7: {  // an ordinal of every written form
        const char* suffix =
            pickOf({"º", "ª", ".º", ".ª", ".er", "er", "ero", "ro", "ra", "do", "da", "to", "ta", "vo", "no", "mo"});
        return sentence("ordinal", "Quedó {} en la carrera.", std::to_string(pick(1, 99)) + suffix, "");
      }
      default: {  // a range written with a dash and spaces
        const int first = pick(1, 49);
        return sentence("range", "Niños de {} años.",
                        std::to_string(first) + pickOf({" -", " - ", "-", " –", "–"}) + std::to_string(pick(50, 99)),
                        "");
      }
    }
  }

private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  long long pickLong(long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(random_);
  }
  const char* pickOf(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(0, static_cast<int>(options.size()) - 1));
  }
  static std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
  // Decimals without two equal digits side by side (those would be read as a
  // word twice, rightly) and not ending in 0 (the decimal reading drops it).
  std::string decimalDigits(int count = 0) {
    if (count == 0) count = pick(1, 3);
    std::string digits;
    while (static_cast<int>(digits.size()) < count) {
      const bool last = static_cast<int>(digits.size()) + 1 == count;
      const char digit = static_cast<char>('0' + pick(last ? 1 : 0, 9));
      if (!digits.empty() && digits.back() == digit) continue;
      digits.push_back(digit);
    }
    return digits;
  }
  static std::string grouped(long long n, const std::string& separator = ",") {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
      digits.insert(static_cast<size_t>(at), separator);
    return digits;
  }
  static std::string fill(const std::string& frame, const std::string& number) {
    const size_t at = frame.find("{}");
    return frame.substr(0, at) + number + frame.substr(at + 2);
  }
  static Sentence sentence(const char* form, const std::string& frame, const std::string& number,
                           const std::string& plain) {
    return {form, fill(frame, number), fill(frame, ""), plain.empty() ? "" : fill(frame, plain)};
  }

  std::mt19937 random_;
};

// The decimal comma reads "coma" where the decimal point reads "punto".
std::string asWithPoint(std::vector<std::string> words) {
  for (std::string& word : words)
    if (word == "coma") word = "punto";
  return joined(words);
}

class SpanishNumbersSweep : public SpanishNumbersInText {
public:
  // The properties every generated sentence must keep.
  static void check(const std::vector<Sentence>& sentences) {
    for (const char* name : kNames) {
      for (const Sentence& s : sentences) {
        const std::string out = normalized(s.text, name);
        const std::vector<std::string> words = wordsOf(out);
        SCOPED_TRACE(std::string(name) + " [" + s.form + "] " + s.text + " read as: " + out);
        // 1. The number does not vanish.
        EXPECT_NE(joined(words), joined(wordsOf(normalized(s.without, name))));
        // 2. No digit is left.
        EXPECT_FALSE(hasAsciiDigit(out));
        // 3. A grouped number reads as the same number written plainly.
        if (!s.plain.empty()) {
          EXPECT_EQ(asWithPoint(words), asWithPoint(wordsOf(normalized(s.plain, name))));
        }
        // 4. No word is said twice.
        EXPECT_EQ(doubledWords(words), "");
      }
    }
  }
};

TEST_F(SpanishNumbersSweep, FurtherWrittenFormsKeepEveryNumber) {
  Generator generator(78);
  std::vector<Sentence> sentences;
  for (int i = 0; i < 360; ++i) sentences.push_back(generator.further());
  check(sentences);
}

TEST_F(SpanishNumbersInText, SweepOverWrittenFormsKeepsEveryNumber) {
  Generator generator(77);
  std::vector<Sentence> sentences;
  for (int i = 0; i < 360; ++i) sentences.push_back(generator.next());
  SpanishNumbersSweep::check(sentences);
}

}  // namespace
