// The thread count of a synthesis follows the idle processors of the moment.
#include <gtest/gtest.h>

#include "ThreadBudget.h"

namespace {

TEST(ThreadBudget, UsesTheIdleProcessorsWithinTheMaximum) {
  struct Case {
    int maximum, processors, runnable;
    int expected;
  };
  const Case cases[] = {
      {8, 8, 1, 8},    // only the caller runs: every processor
      {8, 8, 5, 4},    // four others busy
      {8, 8, 9, 1},    // one busy task per processor: the caller alone
      {8, 8, 40, 1},   // overloaded
      {4, 8, 1, 4},    // the configured maximum caps
      {8, 8, 0, 8},    // count unknown: the maximum
      {8, 8, -1, 8},   // unreadable: the maximum
      {0, 8, 1, 1},    // a maximum below one still runs
      {8, 0, 3, 8},    // processors unknown: the maximum
  };
  for (const Case& c : cases)
    EXPECT_EQ(Dnn::ChooseThreadCount(c.maximum, c.processors, c.runnable), c.expected)
        << c.maximum << " " << c.processors << " " << c.runnable;
}

TEST(ThreadBudget, ReadsTheRunnableCountOfThisMachine) {
  const int runnable = Dnn::RunnableTasksNow();
  EXPECT_GE(runnable, 1) << "the caller itself is runnable";
}

}  // namespace
