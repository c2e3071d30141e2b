// Spanish dates and clock times: numeric dates, dates with a month name and
// times, each handler on its own pattern, and their place in the pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/es/es_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;

namespace nz = lexon::es::normalizer;

TEST(EsDates, NumericDatesReadDayMonthAndYear) {
  expectPass(nz::traps_numeric_date, nz::norm_numeric_date,
             {
                 {"25/12/2020", "el veinticinco de diciembre de dos mil veinte"},
                 {"25-12-2020", "el veinticinco de diciembre de dos mil veinte"},
                 {"1.2.05", "el uno de febrero de cinco"},
                 {"05/01/1999", "el cinco de enero de mil novecientos noventa y nueve"},
                 {"25 / 12 - 2020", "el veinticinco de diciembre de dos mil veinte"},
                 {"32/12/2020", "3el dos de diciembre de dos mil veinte"},
                 {"25/13/2020", "25/13/2020"},
                 {"25/12", "25/12"},
                 {"1/2/0", "el uno de febrero de cero"},
                 // "el", "del" or "al" written before the date is the reading's
                 // own first word, in the case written; only a whole word counts.
                 {"el 25/12/2020", "el veinticinco de diciembre de dos mil veinte"},
                 {"El 25/12/2020", "El veinticinco de diciembre de dos mil veinte"},
                 {"del 1.2.05", "del uno de febrero de cinco"},
                 {"al  25-12-2020", "al  veinticinco de diciembre de dos mil veinte"},
                 {"el\n25/12/2020", "el\nveinticinco de diciembre de dos mil veinte"},
                 {"fiel 25/12/2020", "fiel el veinticinco de diciembre de dos mil veinte"},
                 {"la 25/12/2020", "la el veinticinco de diciembre de dos mil veinte"},
             });
}

TEST(EsDates, MonthNamesWithCardinalDays) {
  expectPass(nz::traps_date, nz::norm_date,
             {
                 {"5/dic.", "el cinco de diciembre"},
                 {"5/Enero", "el cinco de Enero"},
                 {"5/enero", "el cinco de enero"},
                 {"05.feb", "el cinco de febrero"},
                 {"21-sept.", "el veintiuno de septiembre"},
                 {"3 / set", "el tres de septiembre"},
                 {"30/ABR", "el treinta de abril"},
                 {"1/mayo,", "el uno de mayo,"},
                 {"5/enerox", "5/enerox"},
                 // An empty day is allowed by the pattern; the match is left as written.
                 {"/enero", "/enero"},
                 {"hoy /enero", "hoy /enero"},
                 {"del 5/dic.", "del cinco de diciembre"},
                 {"AL 5/enero", "AL cinco de enero"},
                 {"el 5 /enero", "el cinco de enero"},
                 {"el /enero", "el /enero"},
                 {"miel 5/enero", "miel el cinco de enero"},
             });
}

TEST(EsDates, ClockTimesAlwaysReadTheMinutes) {
  expectPass(nz::traps_hours, nz::norm_hours,
             {
                 {"1:15", "la una y quince"},
                 {"13:15", "la una y quince"},
                 {"9:30", "las nueve y treinta"},
                 {"12:30", "las doce y treinta"},
                 {"0:30", "las doce y treinta"},
                 {"9:00", "las nueve y cero"},
                 {"9:30pm", "las nueve y treinta &pm&"},
                 {"9:30 PM", "las nueve y treinta PM"},
                 {"25:00", "25:00"},
                 // A "la" or "las" written before the time is its own article
                 // when it agrees with the hour.
                 {"a las 10:30", "a las diez y treinta"},
                 {"Las 9:00", "Las nueve y cero"},
                 {"es la 1:15", "es la una y quince"},
                 // One that does not agree gives way to the time's own, in the
                 // case written (these read "la las ..." and "las la ..." before,
                 // an article said twice).
                 {"la 10:30", "las diez y treinta"},
                 {"las 1:15", "la una y quince"},
                 {"Las 13:15", "La una y quince"},
                 {"LA 10:30", "LAS diez y treinta"},
                 {"islas 10:30", "islas las diez y treinta"},
                 // The white space after the article stays as written.
                 {"las\n9:30", "las\nnueve y treinta"},
                 {"la\n9:30", "las\nnueve y treinta"},
                 // Seconds follow the minutes.
                 {"10:30:45", "las diez y treinta con cuarenta y cinco segundos"},
                 {"1:00:01PM", "la una y cero con un segundo &PM&"},
             });
}

TEST(EsDates, PipelinePlacesTheDatePasses) {
  const std::vector<Case> cases = {
      {"25-12-2020", "el veinticinco de diciembre de dos mil veinte"},
      // The "el" before the date is the reading's own article, said once.
      {"el 5/dic. llegó", "el cinco de diciembre llegó"},
      // The hyphen pass runs first: "5 enero" is no longer a date.
      {"5-enero", "cinco enero"},
      // A date without a day no longer ends the whole call.
      {"hoy /enero", "hoy enero"},
      {"9:30PM", "las nueve y treinta PM"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::es::normalize(nullptr, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
