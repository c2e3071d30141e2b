// English dates and clock times: numeric dates, dates with a month name and
// times, each handler on its own pattern, and their place in the pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/en/EnEngine.h"
#include "engines/en/en_normalizer.h"
#include "normalizer_cases.h"

namespace {

using normalizer_cases::Case;
using normalizer_cases::expectPass;
using normalizer_cases::TestEngine;

namespace nz = lexon::en::normalizer;

TEST(EnDates, NumericDatesReadMonthOrdinalDayAndYear) {
  expectPass(nz::traps_numeric_date, nz::norm_numeric_date,
             {
                 {"12/25/2020", "December twenty-fifth twenty twenty"},
                 {"1/2/05", "January second five"},
                 {"12.5.1999", "December fifth nineteen ninety-nine"},
                 {"01/02/2005", "January second two thousand and five"},
                 {"3 / 4 / 1990", "March fourth nineteen ninety"},
                 {"3/4.1990", "March fourth nineteen ninety"},
                 // The month begins a number and the year ends one: a longer
                 // digit run holds no date.
                 {"112/25/2020", "112/25/2020"},
                 {"13/25/2020", "13/25/2020"},
                 {"13.04.2024", "13.04.2024"},
                 {"1/2/20245", "1/2/20245"},
                 {"12/32/2020", "12/32/2020"},
                 {"12-25-2020", "12-25-2020"},
                 {"12/25", "12/25"},
                 {"1/2/0", "January second zero"},
                 {"1/2/0000", "January second zero"},
             });
}

TEST(EnDates, MonthNamesWithOrdinalDays) {
  expectPass(nz::traps_date, nz::norm_date,
             {
                 {"Jan. 5th", "January fifth"},
                 {"JAN 5", "January fifth"},
                 {"May 1st", "May first"},
                 {"MAY 2", "MAY second"},
                 {"march 3", "march third"},
                 {"on Dec. 31, late", "on December thirty-first, late"},
                 {"Aug 22nd.", "August twenty-second."},
                 {"Sep. 3rd", "September third"},
                 {"Sept 5", "Sept 5"},
                 {"Jan 32", "Jan 32"},
                 {"xJan 5", "xJan 5"},
                 {"Jan 5x", "Jan 5x"},
             });
}

TEST(EnDates, ClockTimesReadOnATwelveHourDial) {
  expectPass(nz::traps_hours, nz::norm_hours,
             {
                 {"9:30", "nine thirty"},
                 {"9:05", "nine five"},
                 {"13:45", "one forty-five"},
                 {"0:15", "twelve fifteen"},
                 {"12:15", "twelve fifteen"},
                 {"24:00", "twelve "},
                 {"9:00PM", "nine  &PM&"},
                 {"9:30pm", "nine thirty &pm&"},
                 {"9:30 PM", "nine thirty PM"},
                 {"at 7:45.", "at seven forty-five."},
                 {"25:00", "25:00"},
                 {"9:60", "9:60"},
                 // Seconds are read after the minutes (they used to leave the whole time unread,
                 // and its digits were lost to the bad-character pass).
                 {"9:30:15", "nine thirty and fifteen seconds"},
                 {"9:00:01", "nine and one second"},
                 {"9:30:00", "nine thirty"},
             });
}

TEST(EnDates, PipelinePlacesTheDatePasses) {
  TestEngine engine;
  const std::vector<Case> cases = {
      {"On 12/25/2020 we met", "On December twenty fifth twenty twenty we met"},
      {"Jan. 5", "January fifth"},
      // A day with an ordinal ending after a month is read as a date before
      // the ordinal pass could take the day on its own.
      {"Jan. 5th", "January fifth"},
      {"On Dec. 25th, 2023.", "On December twenty fifth , twenty twenty three , "},
      {"May 1st", "May first"},
      {"Jan 5TH", "January fifth"},
      {"Sept 5", "Sept five"},
      {"9:30PM", "nine thirty PM"},
      {"9:30 PM", "nine thirty &%PM%&"},
  };
  for (const Case& c : cases) EXPECT_EQ(lexon::en::normalize(&engine, c.input), c.expected) << "input: " << c.input;
}

}  // namespace
