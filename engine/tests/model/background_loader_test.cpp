#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "model/BackgroundLoader.h"

using talvexengine::BackgroundLoader;
using talvexengine::BackgroundLoadingException;
using namespace std::chrono_literals;

namespace {

// Limit of waits for something that should come soon: far beyond any
// scheduler delay on a loaded machine, so reaching it means a hang.
constexpr int kHangLimitMs = 60000;

// How a load ends, and what assertLoaded must say about it afterwards.
struct Case {
  const char* name;
  bool background;
  std::function<bool()> load;
  bool expectFailed;
};

bool assertThrows(BackgroundLoader& loader) {
  try {
    loader.assertLoaded(false);
    return false;
  } catch (const BackgroundLoadingException& e) {
    EXPECT_STREQ(e.what(), "loading failed");
    return true;
  }
}

}  // namespace

TEST(BackgroundLoader, OutcomeOfEachKindOfLoad) {
  const Case cases[] = {
      {"background success", true, [] { return true; }, false},
      {"background false", true, [] { return false; }, true},
      {"background exception", true, []() -> bool { throw std::runtime_error("boom"); }, true},
      {"background empty function", true, std::function<bool()>(), true},
      {"wait success", false, [] { return true; }, false},
      {"wait false", false, [] { return false; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundLoader loader("test");
    if (c.background)
      loader.loadInBackground(c.load);
    else
      loader.loadWait(c.load);
    ASSERT_TRUE(loader.waitLoadedFor(kHangLimitMs));
    EXPECT_EQ(assertThrows(loader), c.expectFailed);
    EXPECT_NO_THROW(loader.assertLoaded(true));  // noThrow only logs
  }
}

TEST(BackgroundLoader, AssertWaitsForARunningLoad) {
  BackgroundLoader loader("slow");
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<bool> gateTimedOut{false};
  std::atomic<bool> done{false};
  std::thread::id loadThread;
  loader.loadInBackground([&] {
    loadThread = std::this_thread::get_id();
    // Opened only once loadInBackground has returned: a load run on the
    // caller's thread would wait here until the limit, then fail the test.
    gateTimedOut = opened.wait_for(std::chrono::milliseconds(kHangLimitMs)) != std::future_status::ready;
    done = true;
    return true;
  });
  EXPECT_FALSE(loader.waitLoadedFor(0)) << "the call waited for the load";
  // Opened from another thread while assertLoaded waits: a correct
  // assertLoaded passes however soon or late that comes.
  std::thread opener([&] {
    std::this_thread::sleep_for(50ms);
    gate.set_value();
  });
  loader.assertLoaded(false);
  EXPECT_TRUE(done.load());
  opener.join();
  EXPECT_FALSE(gateTimedOut.load()) << "the load ran on the caller's thread";
  EXPECT_NE(loadThread, std::this_thread::get_id()) << "the load must not run on the caller's thread";
}

TEST(BackgroundLoader, SecondBackgroundLoadStartsWithCleanFlags) {
  // After a failed load, a second load must be waited for, not reported as
  // the first one's failure (and vice versa).
  BackgroundLoader loader("again");
  loader.loadInBackground([] { return false; });
  EXPECT_TRUE(assertThrows(loader));

  std::atomic<bool> release{false};
  loader.loadInBackground([&] {
    while (!release) std::this_thread::sleep_for(1ms);
    return true;
  });
  EXPECT_FALSE(loader.waitLoadedFor(50)) << "flags of the first load leaked into the second";
  release = true;
  EXPECT_NO_THROW(loader.assertLoaded(false));

  loader.loadInBackground([] { return false; });
  EXPECT_TRUE(assertThrows(loader));
}

TEST(BackgroundLoader, LoadWaitPassesExceptionsOnAndNeverLeavesWaitersHanging) {
  BackgroundLoader fresh("fresh");
  EXPECT_THROW(fresh.loadWait([]() -> bool { throw std::runtime_error("bad archive"); }), std::runtime_error);
  ASSERT_TRUE(fresh.waitLoadedFor(1000)) << "a waiter would block for ever";
  EXPECT_TRUE(assertThrows(fresh));

  // With an earlier successful load its outcome stays.
  BackgroundLoader used("used");
  used.loadWait([] { return true; });
  EXPECT_THROW(used.loadWait([]() -> bool { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_NO_THROW(used.assertLoaded(false));
}

TEST(BackgroundLoader, DestructionJoinsARunningLoad) {
  std::atomic<bool> finished{false};
  {
    BackgroundLoader loader("dying");
    loader.loadInBackground([&] {
      std::this_thread::sleep_for(100ms);
      finished = true;
      return true;
    });
  }
  EXPECT_TRUE(finished.load());
}

TEST(BackgroundLoader, ManyWaitersAllWakeUp) {
  BackgroundLoader loader("shared");
  std::atomic<bool> release{false};
  loader.loadInBackground([&] {
    while (!release) std::this_thread::sleep_for(1ms);
    return false;
  });
  std::atomic<int> raised{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      try {
        loader.assertLoaded(false);
      } catch (const BackgroundLoadingException&) {
        ++raised;
      }
    });
  std::this_thread::sleep_for(20ms);
  release = true;
  for (auto& t : waiters) t.join();
  EXPECT_EQ(raised.load(), 4);
}
