// The Hebrew engines: the loader's choice and log lines, processing with the
// pause and IPA tables, libmarknet's shared model, and the C interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "HeIlEngine.h"
#include "he_test_support.h"
#include "lexon.h"

using namespace lexon::he_il;
using namespace he_il_fixture;

namespace {

class Folder {
public:
  Folder() { he_il_fixture::write(dir_.path()); }
  std::string path() const { return dir_.path().string(); }
  void marknetFolder(bool withFile) const {
    std::filesystem::create_directories(dir_.path() / "marknet_resources");
    if (withFile) dir_.write("marknet_resources/model.bin", "x");
  }

private:
  lexon_fixtures::ScratchDir dir_;
};

struct Loaded {
  std::unique_ptr<lexon::ILangEngine> engine;
  std::string log;
};

Loaded loadCapturing(const std::string& path, bool ipa) {
  testing::internal::CaptureStderr();
  Loaded l;
  try {
    l.engine = load(path, ipa);
  } catch (...) {
    testing::internal::GetCapturedStderr();
    throw;
  }
  l.log = testing::internal::GetCapturedStderr();
  return l;
}

std::string u8(const std::u16string& s) { return StringUtils::wstring_to_stringUTF8(s); }

// A stand-in for libmarknet's functions that counts the calls.
struct FakeMarknet {
  static inline int initialised = 0, finalised = 0;
  static inline bool succeeds = true;
  static inline int failure = -1;  // >= 0: a null result with this error code
  static bool init(const char*) {
    ++initialised;
    return succeeds;
  }
  static char* phon(const char* text, int* err) {
    if (failure >= 0) {
      *err = failure;
      return nullptr;
    }
    if (err) *err = 0;
    return strdup((std::string("ipa:") + text).c_str());
  }
  static void release(void* p) { std::free(p); }
  static void fin() { ++finalised; }
};

class WithFakeMarknet : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = marknetFunctions();
    marknetFunctions() = {FakeMarknet::init, FakeMarknet::phon, FakeMarknet::release, FakeMarknet::fin};
    FakeMarknet::initialised = FakeMarknet::finalised = 0;
    FakeMarknet::succeeds = true;
    FakeMarknet::failure = -1;
  }
  void TearDown() override { marknetFunctions() = saved_; }
  MarknetFunctions saved_{};
};

}  // namespace

TEST(HebrewEngine, ChoosesTheRuleBasedEngineAndLogsIt) {
  Folder folder;
  folder.marknetFolder(true);
  // "he_il" stays rule-based even with the neural phonetizer's folder.
  const Loaded l = loadCapturing(folder.path(), false);
  EXPECT_EQ(l.log, "[he_il] use mkn\n");
  ASSERT_NE(dynamic_cast<const HeIlEngine*>(l.engine.get()), nullptr);
  EXPECT_EQ(l.engine->process(u8(kShalom)).phonemes, kShalomReading);

  Folder plain;
  const Loaded ipa = loadCapturing(plain.path(), true);
  EXPECT_EQ(ipa.log, "[he_il] use mkn\n");
  ASSERT_NE(dynamic_cast<const HeIlEngine*>(ipa.engine.get()), nullptr);

  lexon_fixtures::ScratchDir empty;
  EXPECT_THROW(loadCapturing(empty.path().string(), false), std::exception);
}

TEST(HebrewEngine, ProcessesTextWithPausesAndBrackets) {
  Folder folder;
  const Loaded l = loadCapturing(folder.path(), false);
  struct Case {
    std::string text, normalized, phonemes;
  };
  const std::string shalom = u8(kShalom), olam = u8(kOlam);
  const Case cases[] = {
      {"", "", ""},
      {shalom + " " + olam, shalom + " " + olam, std::string(kShalomReading) + " " + kOlamReading},
      {shalom + ", " + olam + ".", shalom + ", " + olam + ".",
       std::string(kShalomReading) + " _ " + kOlamReading},
      // The analyser reads brackets as commas; the first item of a text has
      // no space before it, so a comma there is no pause.
      {"(" + shalom + ")", " ( " + shalom + " ) ", std::string(", ") + kShalomReading},
      {"\"" + shalom + "\"", " \" " + shalom + " \" ", kShalomReading},
      {shalom + " ,, " + olam, shalom + " ,, " + olam,
       std::string(kShalomReading) + " _ , " + kOlamReading},  // two commas share a space
      {shalom + "\u05BE" + olam, shalom + "\u05BE" + olam, ""},  // maqaf read as a hyphen
  };
  for (const Case& c : cases) {
    const lexon::EngineOutput out = l.engine->process(c.text);
    EXPECT_EQ(out.normalized, c.normalized) << c.text;
    if (c.text.find("\u05BE") == std::string::npos) {
      EXPECT_EQ(out.phonemes, c.phonemes) << c.text;
    }
    EXPECT_TRUE(out.debug.empty());
  }
  // The maqaf becomes "-" before parsing: the same phonemes as with a hyphen.
  EXPECT_EQ(l.engine->process(shalom + "\u05BE" + olam).phonemes, l.engine->process(shalom + "-" + olam).phonemes);
}

TEST(HebrewEngine, JoinsItemsAndTurnsPunctuationIntoPauses) {
  struct Case {
    std::vector<std::vector<std::u16string>> fragments;
    std::string phonemes;
  };
  const Case cases[] = {
      {{}, ""},
      {{{}, {u","}}, ""},  // only pauses and spaces
      {{{u"a", u",", u",", u"b"}}, "a _ , b"},
      {{{u"a", u".", u"?", u"#", u"\"", u"b"}}, "a _ _ _ _ b"},  // each pass starts afresh
      {{{u"a", u"."}, {u"?", u"b"}}, "a _  _ b"},
      {{{u"a"}, {}, {u"b"}}, "a   b"},  // a fragment without items still adds its space
      {{{u","}, {u"a"}}, ",  a"},
  };
  for (const Case& c : cases) {
    lexon::EngineOutput out;
    JoinPhonemes(c.fragments, false, out);
    EXPECT_EQ(out.phonemes, c.phonemes);
    EXPECT_TRUE(out.debug.empty());
  }
}

TEST(HebrewEngine, IpaModeMapsInOrderAndKeepsTheTalvexbetStage) {
  Folder folder;
  const Loaded l = loadCapturing(folder.path(), true);
  const lexon::EngineOutput empty = l.engine->process("");
  ASSERT_EQ(empty.debug.size(), 1u);
  EXPECT_EQ(std::get<0>(empty.debug[0]), "before_ipa");
  EXPECT_EQ(std::get<1>(empty.debug[0]), "");
  EXPECT_EQ(empty.phonemes, "");

  const lexon::EngineOutput out = l.engine->process(u8(kShalom) + ", " + u8(kOlam) + " jay");
  ASSERT_EQ(out.debug.size(), 1u);
  EXPECT_EQ(std::get<1>(out.debug[0]), "Sa.lom _ .Ao#lam .Jay");
  // "#" and "." go; A -> ʔ, y -> j, S -> ʃ, J -> dʒ.
  EXPECT_EQ(out.phonemes, "\u0283alom _ \u0294olam d\u0292aj");
  // Every row: a reading that holds all the mapped symbols.
  const lexon::EngineOutput all = l.engine->process("ipa");
  EXPECT_EQ(std::get<1>(all.debug[0]), kAllSymbolsReading);
  EXPECT_EQ(all.phonemes, "\u0294jts\u0281\u0283\u0292t\u0283d\u0292bdfgh");
}

TEST_F(WithFakeMarknet, NeuralEngineSharesTheModelAndFallsBackWhenItCannotLoad) {
  Folder folder;
  folder.marknetFolder(true);
  {
    const Loaded first = loadCapturing(folder.path(), true);
    EXPECT_EQ(first.log, "[he_il] use marknet\n");
    ASSERT_NE(dynamic_cast<const HeIlDrEngine*>(first.engine.get()), nullptr);
    const lexon::EngineOutput out = first.engine->process("abc");
    EXPECT_EQ(out.phonemes, "ipa:abc");
    EXPECT_EQ(out.normalized, "");
    EXPECT_TRUE(out.debug.empty());
    {
      // A second engine uses the same model; destroying it leaves the model
      // to the first.
      const Loaded second = loadCapturing(folder.path(), true);
      EXPECT_EQ(FakeMarknet::initialised, 1);
    }
    EXPECT_EQ(FakeMarknet::finalised, 0);
    EXPECT_EQ(first.engine->process("x").phonemes, "ipa:x");
    // A failure libmarknet reports reaches the caller; a null result without
    // an error code is an empty reading.
    FakeMarknet::failure = 1;
    EXPECT_THROW(first.engine->process("x"), std::runtime_error);
    FakeMarknet::failure = 0;
    EXPECT_EQ(first.engine->process("x").phonemes, "");
  }
  EXPECT_EQ(FakeMarknet::finalised, 1);

  // libmarknet refuses the archive (it could not open it): reported, and the
  // rule-based engine serves.
  FakeMarknet::succeeds = false;
  const Loaded fallback = loadCapturing(folder.path(), true);
  EXPECT_EQ(fallback.log,
            "[he_il] use marknet\n[he_il] libmarknet could not be initialised from " + folder.path() +
                "; falling back to the rule-based engine\n[he_il] use mkn\n");
  ASSERT_NE(dynamic_cast<const HeIlEngine*>(fallback.engine.get()), nullptr);
  EXPECT_EQ(fallback.engine->process(u8(kShalom)).phonemes, "\u0283alom");
  EXPECT_EQ(FakeMarknet::finalised, 1);
}

TEST(HebrewEngine, PhoneticizesThroughTheCInterface) {
  Folder folder;
  lexon_Finalize();
  lexon_InitOptions options{};
  options.dataPath = nullptr;
  const std::string path = folder.path();
  options.dataPath = path.c_str();
  lexon_InitializeEx(&options);
  testing::internal::CaptureStderr();
  lexon_EnableLanguage("he_il");
  lexon_EnableLanguage("he_il_ipa");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[he_il] use mkn\n"), std::string::npos);

  int err = -1;
  char* out = lexon_PhoneticizeUTF8((u8(kShalom) + ", " + u8(kOlam) + " 25").c_str(), "he_il", &err);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(out), std::string(kShalomReading) + " _ " + kOlamReading + " " + numberReading(25, false));
  lexon_Free(out);
  out = lexon_PhoneticizeUTF8(u8(kShalom).c_str(), "he_il_ipa", &err);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out), "\u0283alom");
  lexon_Free(out);
  out = lexon_NormalizeUTF8("(x)", "he_il", &err);
  ASSERT_NE(out, nullptr);
  lexon_Free(out);
  lexon_Finalize();
}

