// Shared by the English number tests: one library session over the English
// fixture (written in-process) with every English name enabled.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace english_session {

// Opens one library session for a whole test suite and turns on each name listed here, so that
// tests deriving from Session only need to call normalized(). The session lasts from
// SetUpTestSuite to TearDownTestSuite.
inline const char* const kEnglishNames[] = {"en_us", "en_us_ipa", "en_uk", "en_uk_ipa"};

class Session : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir_ = new lexon_fixtures::ScratchDir();
    lexon_fixtures::en_es::writeAll(dir_->path());
    // Kept in a static because options.dataPath points into this string.
    folder_ = dir_->path().string();
    lexon_InitOptions options{};
    lexon_InitializeOptions(&options);
    options.dataPath = folder_.c_str();
    lexon_InitializeEx(&options);
    for (const char* name : kEnglishNames) lexon_EnableLanguage(name);
  }
  static void TearDownTestSuite() {
    lexon_Finalize();
    delete dir_;
    dir_ = nullptr;
  }

  // A null result becomes "<null>", so the caller's comparison fails with readable text. The text
  // is copied before lexon_Free releases the buffer.
  static std::string normalized(const std::string& text, const char* name) {
    int err = -1;
    char* out = lexon_NormalizeUTF8(text.c_str(), name, &err);
    EXPECT_EQ(err, LEXON_OK) << name << ": " << text;
    std::string result = out ? out : "<null>";
    lexon_Free(out);
    return result;
  }

  static inline lexon_fixtures::ScratchDir* dir_ = nullptr;
  static inline std::string folder_;
};

}  // namespace english_session
