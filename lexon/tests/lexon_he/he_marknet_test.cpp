// "he_il_ipa" through liblexon's C interface and the real libmarknet: a
// resources folder holding the Hebrew resources and a "marknet_resources"
// folder (dictionaries, tokenizer and, in the second test, the scripted
// pointing model). libmarknet reads its dictionaries once per process, so the
// tests run in order: first the folder without the model.
#include <gtest/gtest.h>

#include <string>

#include "../../../marknet/tests/marknet/PhonetizerFixtures.h"
#include "StringUtils.h"
#include "he_il_fixture.h"
#include "lexon.h"
#include "lexon_fixtures.h"

namespace {

using namespace marknettest;

const std::string kLoading = "Loading native diacritizer...\n";
const std::string kTokenizerLoaded =
    std::string("CharTokenizer: loaded 27 vocab entries from ") + kTokenizerPath + "\n";
const std::string kInference = "NativeDiacritizer: running inference";

// Hebrew resources and libmarknet's folder side by side, with liblexon
// started on them and both Hebrew languages enabled.
class Resources {
public:
  explicit Resources(bool withModel) {
    he_il_fixture::write(dir_.path());
    writeEntries(dir_.path(), phonetizerResources(withModel, SHALOM_IPA));
    lexon_Finalize();
    lexon_InitOptions options{};
    const std::string path = dir_.path().string();
    options.dataPath = path.c_str();
    lexon_InitializeEx(&options);
    testing::internal::CaptureStderr();
    lexon_EnableLanguage("he_il_ipa");
    ipaLog = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    lexon_EnableLanguage("he_il");
    talvexbetLog = testing::internal::GetCapturedStderr();
  }
  ~Resources() { lexon_Finalize(); }

  std::string ipaLog, talvexbetLog;

private:
  lexon_fixtures::ScratchDir dir_;
};

struct Result {
  std::string text, log;
};

Result phoneticize(const std::string& text, const char* language) {
  int err = -1;
  testing::internal::CaptureStderr();
  char* out = lexon_PhoneticizeUTF8(text.c_str(), language, &err);
  Result r{"", testing::internal::GetCapturedStderr()};
  EXPECT_NE(out, nullptr) << text;
  EXPECT_EQ(err, 0) << text;
  if (out) r.text = out;
  lexon_Free(out);
  return r;
}

std::string normalize(const std::string& text, const char* language) {
  int err = -1;
  char* out = lexon_NormalizeUTF8(text.c_str(), language, &err);
  EXPECT_NE(out, nullptr);
  const std::string result = out ? out : "";
  lexon_Free(out);
  return result;
}

const std::string SHALOM_TALVEXBET = he_il_fixture::kShalomReading;

class HebrewThroughMarknet : public ::testing::Test {
protected:
  static void SetUpTestSuite() { torchscriptfixtures::prepare({"marknet_pointer"}); }
};

TEST_F(HebrewThroughMarknet, WithoutTheModelReadsByTheDictionariesAndLetterRules) {
  ASSERT_EQ(StringUtils::wstring_to_stringUTF8(he_il_fixture::kShalom), SHALOM);
  const Resources resources(false);
  // The engine stays libmarknet's: its initialisation succeeds without the
  // model, which it reports.
  EXPECT_EQ(resources.ipaLog, "[he_il] use marknet\n"
                              "Loaded dictionaries: 1 acronyms, 1 overrides, 1 English IPA\n" +
                                  kLoading + kTokenizerLoaded +
                                  "NativeDiacritizer: failed to load model: can't open file\n"
                                  "Error: Failed to initialize native diacritizer\n");
  EXPECT_EQ(resources.talvexbetLog, "[he_il] use mkn\n");

  struct Case {
    std::string text;
    const char* language;
    std::string expected;
  };
  const Case cases[] = {
      {SHALOM, "he_il_ipa", SHALOM_IPA},                      // libmarknet's dictionary
      {ACRONYM, "he_il_ipa", "ts\u02C8a\u0292al"},            // its acronyms, finished
      {hebrew::BET, "he_il_ipa", "v\u02C8"},                  // its letter rules, unpointed
      {SHALOM, "he_il", SHALOM_TALVEXBET},                    // the rule-based engine
  };
  for (const Case& c : cases) {
    const Result r = phoneticize(c.text, c.language);
    EXPECT_EQ(r.text, c.expected) << c.text << " " << c.language;
    EXPECT_EQ(r.log, "") << c.text;
  }
  // libmarknet's engine gives no normalised text.
  EXPECT_EQ(normalize(SHALOM, "he_il_ipa"), "");
  EXPECT_EQ(normalize(SHALOM, "he_il"), SHALOM);
}

TEST_F(HebrewThroughMarknet, WithTheModelThePointsComeFromIt) {
  const Resources resources(true);
  EXPECT_EQ(resources.ipaLog.rfind("[he_il] use marknet\n", 0), 0u) << resources.ipaLog;
  EXPECT_NE(resources.ipaLog.find(kLoading + kTokenizerLoaded + "NativeDiacritizer: loaded model (fp32 CPU mode) from " +
                                  kModelPath + "\n"),
            std::string::npos)
      << resources.ipaLog;

  // A bare letter goes through the model (one inference) and comes back
  // pointed; the dictionary word keeps its entry.
  const Result bet = phoneticize(hebrew::BET, "he_il_ipa");
  EXPECT_NE(bet.text, "v\u02C8");
  EXPECT_FALSE(bet.text.empty());
  EXPECT_NE(bet.log.find(kInference), std::string::npos) << bet.log;
  EXPECT_EQ(phoneticize(SHALOM, "he_il_ipa").text, SHALOM_IPA);
  EXPECT_EQ(phoneticize(SHALOM, "he_il").text, SHALOM_TALVEXBET);
}

}  // namespace
