// The library's one lock: engine runs of several threads never overlap, and
// a failing run (error 2) releases the lock for the next caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engines_manager.h"
#include "lexon.h"

namespace {

std::atomic<int> inside{0};
std::atomic<int> overlaps{0};

// Stays inside process for a moment and notes any other run it meets there;
// a text starting with "!" raises.
class SlowEngine : public lexon::ILangEngine {
public:
  lexon::EngineOutput process(const std::string& text) const override {
    if (inside.fetch_add(1) != 0) ++overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    inside.fetch_sub(1);
    if (!text.empty() && text[0] == '!') throw std::runtime_error("refused");
    lexon::EngineOutput output;
    output.phonemes = text;
    output.normalized = text;
    return output;
  }
};

TEST(FrontEndLock, EngineRunsNeverOverlapAndFailuresReleaseTheLock) {
  lexon::engines_manager::registerEngine("tl_slow", [](const std::string&) { return std::make_unique<SlowEngine>(); });
  lexon_EnableLanguage("tl_slow");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 25; ++i) {
        int err = -1;
        const bool failing = (i + t) % 5 == 0;
        const std::string text = failing ? "!x" : "a b";
        if ((i + t) % 3 == 0) {
          lexon_ProcessOptions options{"tl_slow"};
          lexon_ProcessOutput* output = lexon_ProcessUTF8(text.c_str(), &options, &err);
          if ((output == nullptr) != failing) ++wrong;
          lexon_FreeOutput(output);
        } else {
          char* result = (i % 2) ? lexon_PhoneticizeUTF8(text.c_str(), "tl_slow", &err)
                                 : lexon_NormalizeUTF8(text.c_str(), "tl_slow", &err);
          if ((result == nullptr) != failing) ++wrong;
          lexon_Free(result);
        }
        if (err != (failing ? LEXON_ERR_FAILED : LEXON_OK)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  lexon_Finalize();
}

}  // namespace
