#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "model/BackgroundLoader.h"

using talvexengine::BackgroundLoader;
using talvexengine::BackgroundLoadingException;
using namespace std::chrono_literals;

namespace {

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
    ASSERT_TRUE(loader.waitLoadedFor(5000));
    EXPECT_EQ(assertThrows(loader), c.expectFailed);
    EXPECT_NO_THROW(loader.assertLoaded(true));  // noThrow only logs
  }
}

TEST(BackgroundLoader, AssertWaitsForARunningLoad) {
  BackgroundLoader loader("slow");
  std::atomic<bool> done{false};
  const auto start = std::chrono::steady_clock::now();
  loader.loadInBackground([&] {
    std::this_thread::sleep_for(150ms);
    done = true;
    return true;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "the load must not run on the caller's thread";
  loader.assertLoaded(false);
  EXPECT_TRUE(done.load());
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
