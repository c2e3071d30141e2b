// Runs one load function on a thread of its own or on the caller's thread,
// remembers how the last load ended and lets later users wait for it.
//
// Thread rules: loadInBackground / loadWait are called by the owner's thread;
// assertLoaded may be called from any thread. The destructor joins a loader
// thread that is still running, so a loader never outlives its load.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace talvexengine {

// Raised by assertLoaded when the load it waited for failed.
class BackgroundLoadingException : public std::runtime_error {
public:
  BackgroundLoadingException() : std::runtime_error("loading failed") {}
  virtual ~BackgroundLoadingException();
};

class BackgroundLoader {
public:
  explicit BackgroundLoader(std::string name);
  ~BackgroundLoader();
  BackgroundLoader(const BackgroundLoader&) = delete;
  BackgroundLoader& operator=(const BackgroundLoader&) = delete;

  // Joins an earlier loader thread, then starts a new thread that runs load.
  // The outcome of the previous load is cleared first: until the new load
  // ends, assertLoaded waits for it.
  void loadInBackground(std::function<bool()> load);

  // Joins an earlier loader thread, then runs load on the calling thread.
  // An exception of load passes to the caller; the outcome of an earlier
  // load stays (with no earlier load it is recorded as a failure).
  void loadWait(std::function<bool()> load);

  // Waits until the current load has ended. On a failed load throws
  // BackgroundLoadingException ("loading failed") unless noThrow.
  void assertLoaded(bool noThrow);

  // Waits for the current load at most timeoutMs; true when it has ended.
  // For callers that must not block for ever (tests, shutdown paths).
  bool waitLoadedFor(int timeoutMs);

  // Joins the loader thread when there is one (waits for a running load to
  // end). Owners call it before freeing what the load writes to.
  void join() { joinThread(); }

  const std::string& getName() const { return name; }

private:
  // Runs load and records the outcome (loaded, failed), then wakes waiters.
  void loadInternal(std::function<bool()>&& load);
  void recordOutcome(bool ok);
  // Starts the loader thread; the caller holds threadMutex.
  void startThread(std::function<bool()> load);
  void joinThread();

  std::string name;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable condition;
  bool loaded = false;
  bool failed = false;
  // Serialises joins of `thread` between the owner and assertLoaded callers.
  std::mutex threadMutex;
};

}  // namespace talvexengine
