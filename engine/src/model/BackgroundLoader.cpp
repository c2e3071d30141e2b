#include "BackgroundLoader.h"

#include <chrono>
#include <exception>

#include "Log.h"

namespace talvexengine {

namespace {
const char* const kTag = "talvex/bg";
}

BackgroundLoadingException::~BackgroundLoadingException() = default;

BackgroundLoader::BackgroundLoader(std::string loaderName) : name(std::move(loaderName)) {}

BackgroundLoader::~BackgroundLoader() { joinThread(); }

void BackgroundLoader::joinThread() {
  std::lock_guard<std::mutex> guard(threadMutex);
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void BackgroundLoader::loadInBackground(std::function<bool()> load) {
  talvex::logLine(kTag, "[%s] Load in background", name.c_str());
  joinThread();
  {
    // A new load starts with clean flags, so that assertLoaded waits for this
    // load instead of reporting the outcome of the previous one.
    std::lock_guard<std::mutex> lock(mutex);
    loaded = false;
    failed = false;
  }
  std::lock_guard<std::mutex> guard(threadMutex);
  try {
    startThread(std::move(load));
  } catch (...) {
    // No thread could be started: the load has failed, and nobody may be
    // left waiting for it.
    talvex::logLine(kTag, "[%s] Load failed", name.c_str());
    recordOutcome(false);
    throw;
  }
}

void BackgroundLoader::startThread(std::function<bool()> load) {
  thread = std::thread([this, work = std::move(load)]() mutable {
    try {
      loadInternal(std::move(work));
    } catch (const std::exception& e) {
      talvex::logLine(kTag, "[%s] Load error: %s", name.c_str(), e.what());
      talvex::logLine(kTag, "[%s] Load failed", name.c_str());
      recordOutcome(false);
    } catch (...) {
      talvex::logLine(kTag, "[%s] Load failed", name.c_str());
      recordOutcome(false);
    }
  });
}

void BackgroundLoader::loadWait(std::function<bool()> load) {
  talvex::logLine(kTag, "[%s] Load wait", name.c_str());
  joinThread();
  try {
    loadInternal(std::move(load));
  } catch (...) {
    // The caller gets the exception and the outcome of an earlier load stays;
    // but when no load has ended yet, waiters learn that this one failed
    // instead of blocking for ever on a load that will never end.
    bool none;
    {
      std::lock_guard<std::mutex> lock(mutex);
      none = !loaded;
    }
    if (none) {
      talvex::logLine(kTag, "[%s] Load failed", name.c_str());
      recordOutcome(false);
    }
    throw;
  }
}

void BackgroundLoader::loadInternal(std::function<bool()>&& load) {
  if (!load) throw std::bad_function_call();
  bool ok = load();
  if (ok)
    talvex::logLine(kTag, "[%s] Load completed", name.c_str());
  else
    talvex::logLine(kTag, "[%s] Load failed", name.c_str());
  recordOutcome(ok);
}

void BackgroundLoader::recordOutcome(bool ok) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    loaded = true;
    failed = !ok;
  }
  condition.notify_all();
}

void BackgroundLoader::assertLoaded(bool noThrow) {
  bool wasLoaded;
  {
    std::lock_guard<std::mutex> lock(mutex);
    wasLoaded = loaded;
  }
  if (!wasLoaded) talvex::logLine(kTag, "[%s] Asserting loaded...", name.c_str());
  bool wasFailed;
  {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [this] { return loaded; });
    wasFailed = failed;
  }
  // The load has ended, so its thread is finishing: join it now.
  joinThread();
  if (wasFailed) {
    talvex::logLine(kTag, "[%s] Assert failed - loading error", name.c_str());
    if (!noThrow) throw BackgroundLoadingException();
    return;
  }
  if (!wasLoaded) talvex::logLine(kTag, "[%s] Assert ok", name.c_str());
}

bool BackgroundLoader::waitLoadedFor(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex);
  return condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return loaded; });
}

}  // namespace talvexengine
