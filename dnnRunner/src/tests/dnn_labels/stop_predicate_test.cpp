/*
 * Checks that the stop callback in a C options record is wrapped into the predicate a handler
 * polls. A null record or a null callback gives a predicate that answers false.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Definitions.h"
#include "SynthesisStop.h"

namespace {

// Gets its flag through the untyped user data pointer, as a C callback must.
bool readFlag(void* userData) { return static_cast<std::atomic<bool>*>(userData)->load(); }

TEST(StopPredicate, WithoutCallbackNothingStops) {
  GeneratorOutputHandler handler;
  EXPECT_FALSE(handler.IsStopRequested());
  cDnnRunnerSynthesizeOptions options{};
  handler.IsStopRequested = MakeStopPredicate(&options);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(handler.IsStopRequested());
  handler.IsStopRequested = MakeStopPredicate(nullptr);
  EXPECT_FALSE(handler.IsStopRequested());
}

TEST(StopPredicate, AnswersWhatTheCallbackAnswersAtThatMoment) {
  std::atomic<bool> first{false}, second{true};
  // The predicate reads this record again at each call, so the record has to outlive it.
  cDnnRunnerSynthesizeOptions options{};
  options.isStopRequested = readFlag;
  options.userData = &first;
  GeneratorOutputHandler handler;
  handler.IsStopRequested = MakeStopPredicate(&options);
  EXPECT_FALSE(handler.IsStopRequested());
  first = true;
  EXPECT_TRUE(handler.IsStopRequested());
  // The record is read at every call, user data included.
  first = false;
  options.userData = &second;
  EXPECT_TRUE(handler.IsStopRequested());
}

}  // namespace
