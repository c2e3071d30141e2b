// Numbers of ordinary sentences that used to vanish, change their value or
// reach the letter-to-sound step as digits, through lexon_NormalizeUTF8 and
// lexon_PhoneticizeUTF8 in "de" and "de_ipa".
#include <algorithm>
#include <string>
#include <vector>

#include "../OrdinaryText.h"

namespace {

using namespace lexon_ordinary_text;

class GermanNumbersThirdRound : public Session {
protected:
  static void SetUpTestSuite() { start("de", {"de", "de_ipa"}); }

  static int phonemesError(const char* text, const char* language) {
    int err = -1;
    char* out = lexon_PhoneticizeUTF8(text, language, &err);
    lexon_Free(out);
    return err;
  }
};

TEST_F(GermanNumbersThirdRound, EveryNumberIsReadWithItsValue) {
  struct Case {
    const char* text;
    const char* reading;     // these words, in a row
    const char* absent = "";  // a word the output must not hold
  };
  const Case cases[] = {
      // A date without a year: day and month, the day inflected for its article
      {"Am 24.12. ist Heiligabend.", "Am vierundzwanzigsten Dezember ist Heiligabend"},
      {"Wir bleiben bis 3.10. hier.", "bis drittem Oktober hier"},
      {"Der 1.5. ist frei.", "Der erste Mai ist frei"},
      {"Vom 3.10. bis zum 5.10. ist zu.", "Vom dritten Oktober bis zum fünften Oktober ist zu"},
      {"Heute ist Montag, 3.10., also frei.", "Montag drittem Oktober also frei"},
      // Without a word of dates before it, "digits.digits." is a version or a
      // section number: the numbers as they are
      {"Wir nutzen Python 3.8.", "Python drei Komma acht", "August"},
      {"Version 2.4.", "Version zwei Komma vier", "April"},
      {"1.1. Einleitung", "eins Komma eins Einleitung", "Januar"},
      {"Abschnitt 2.3. Ergebnisse", "Abschnitt zwei Komma drei Ergebnisse", "März"},
      // A decimal comma is never a date's point, also before the full stop
      {"Die Inflationsrate lag bei 2,3.", "bei zwei Komma drei", "März"},
      {"Auf dem Zettel stand 3,5.", "stand drei Komma fünf", "Mai"},
      {"Am Ende waren es 1,12.", "waren es eins Komma eins zwei", "Dezember"},
      // A dotted date's year has two or four digits: these are numbers apart
      {"Kapitel 2.1.3 lesen.", "Kapitel zwei eins drei lesen", "Januar"},
      {"Version 1.2.3", "Version eins zwei drei", "Februar"},
      {"Die Adresse ist 192.168.0.1 heute.",
       "ist einhundertzweiundneunzig einhundertachtundsechzig null eins heute"},
      {"Am 24.12.23 kam er.", "Am vierundzwanzigsten Dezember dreiundzwanzig kam"},
      // Signs: a minus or plus at the start of a word before a digit, or U+2212
      {"It was -5 °C there.", "was minus fünf Grad Celsius there"},
      {"Es war \u221230 Grad.", "war minus dreißig Grad"},
      {"We are +5 now.", "are plus fünf now"},
      {"Das war 10-20 Mal.", "war zehn zwanzig Mal", "minus"},  // a range, not a sign
      {"Kinder von 5 -10 Jahren.", "von fünf zehn Jahren", "minus"},   // a dash after a number and a space
      {"Kinder von 5 – 10 Jahren.", "von fünf zehn Jahren", "minus"},
      {"Es war -5 bis -10 Grad.", "war minus fünf bis minus zehn Grad"},
      // Fractions written as one character read as their slash forms do
      {"Add ½ cup.", "Add ein halb cup"},
      {"Add 1½ cups.", "Add eins ein halb cups"},
      {"Nimm ¼ und ¾ davon.", "Nimm ein Viertel und drei Viertel davon"},
      {"Nimm ⅓ Liter.", "Nimm ein Drittel Liter"},
      // A time with seconds: the three numbers apart
      {"The time was 10:30:45 today.", "was zehn dreißig fünfundvierzig today"},
      // A unit that is a word of its own is not taken apart into prefix and unit
      {"Es sind 30 Grad heute.", "sind dreißig Grad heute", "gigaRadianten"},
      {"Es dauerte 90 Min. lang.", "dauerte neunzig Minuten lang", "megaZoll"},
      {"Es sind 3 m³.", "sind drei Kubikmeter", "Würfel"},
      {"Es sind 2 kg/m³.", "zwei kiloGramm pro Kubikmeter", "Würfel"},
      // Digits after a sign that is no currency
      {"Siehe §5 heute.", "Siehe fünf heute"},
      {"Platz #1 heute.", "Platz eins heute"},
      // Groups of three digits after a space or a no-break space: one number
      {"Es leben 10 000 Leute hier.", "leben zehntausend Leute hier"},
      {"Es leben 10\u00A0000 Leute hier.", "leben zehntausend Leute hier"},
      {"Es leben 10\u202F000 Leute hier.", "leben zehntausend Leute hier"},
      {"Es kostet 1 234,56 €.", "kostet eintausendzweihundertvierunddreißig Komma fünf sechs euros"},
      {"Es sind 1 234 567 Einwohner.",
       "sind eine Million zweihundertvierunddreißigtausendfünfhundertsiebenundsechzig Einwohner"},
      {"Ruf +49 30 123 456 an.", "dreißig einhundertdreiundzwanzig vierhundertsechsundfünfzig an"},  // no group
      {"Das kostet 5'000 Franken.", "kostet fünftausend Franken"},  // grouped the Swiss way
      // Inside quotation marks, ASCII and typographic, a number reads as without them
      {"Er schrieb »2,4 kg« hin.", "schrieb zwei Komma vier kiloGramm hin"},
      {"Er schrieb „12:48 Uhr“ hin.", "schrieb zwölf Uhr achtundvierzig hin"},
      {"Er schrieb \"29.326 USD\" hin.", "schrieb neunundzwanzigtausenddreihundertsechsundzwanzig"},
      {"Er schrieb ‚3,5 %‘ hin.", "drei Komma fünf Prozent"},
      {"Er schrieb 'am 1.7.' hin.", "am ersten Juli"},
      {"Er schrieb ›vom 18. Nov.‹ hin.", "vom achtzehnten November hin"},
      {"Er schrieb «die 1990er» hin.", "die neunzehnhundertneunziger hin"},
      {"Sie schrieb 579.333.216… hin.", "fünfhundertneunundsiebzig Millionen dreihundertdreiunddreißigtausendzweihundertsechzehn"},
      {"Er sagte 54 – 44...", "vierundfünfzig vierundvierzig", "vierundvierzigste"},  // an ellipsis, no ordinal
      // Money with its sign apart, a country before it, scale words between
      {"Sie zahlte € 452 bar.", "zahlte vierhundertzweiundfünfzig euros bar"},
      {"Er zahlte US$54 bar.", "zahlte vierundfünfzig US dollars bar"},
      {"Er zahlte US-$ 77 bar.", "zahlte siebenundsiebzig US dollars bar"},
      {"Es kostet 98,5 Mio. € heute.", "kostet achtundneunzig Komma fünf Millionen euros heute"},
      {"Es kostet 2,5 Mrd. EUR heute.", "kostet zwei Komma fünf Milliarden euros heute"},
      {"Es kostet 38 Millionen € heute.", "kostet achtunddreißig Millionen euros heute"},
      {"Es kostet $5 Mio. heute.", "kostet fünf Millionen dollars heute"},
      {"Es hat 1 Mio. Einwohner.", "hat eins Million Einwohner"},
      // A word after a number is no prefixed inch
      {"Es dauert 5 min.", "dauert fünf Minuten", "milliZoll"},
      {"Er schrieb 6 hin.", "schrieb sechs hin", "hectoZoll"},
      // A date written year-month-day
      {"Am 2023-12-24 war Weihnachten.", "Am vierundzwanzigsten Dezember zweitausenddreiundzwanzig war"},
      // Decades
      {"Die 90er Jahre.", "Die neunziger Jahre"},
      {"In den 1980ern war das so.", "In den neunzehnhundertachtzigern war"},
  };
  for (const char* language : {"de", "de_ipa"}) {
    for (const Case& c : cases) {
      const std::string out = normalized(c.text, language);
      const std::string context = readingContext(language, c.text, out);
      const std::vector<std::string> words = expectReadsInARow(out, c.reading, context);
      if (*c.absent) {
        EXPECT_EQ(std::count(words.begin(), words.end(), std::string(c.absent)), 0) << context;
      }
      EXPECT_EQ(out.find_first_of("0123456789"), std::string::npos) << context;
      EXPECT_EQ(phonemesError(c.text, language), LEXON_OK) << context;
    }
  }
}

}  // namespace
