// The language registry with factories of the test's own: name normalisation,
// one load per language, replaced factories, unloading, loading everything in
// byte order until the first factory that raises, and debug stages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines_manager.h"
#include "lexon.h"

namespace {

using lexon::EngineOutput;
using lexon::engines_manager;
using lexon::ILangEngine;

// Ignores its input and answers with its tag, so the phonemes reveal which factory built the
// engine and with which data path.
class TaggedEngine : public ILangEngine {
public:
  explicit TaggedEngine(std::string tag) : tag_(std::move(tag)) {}
  EngineOutput process(const std::string&) const override {
    EngineOutput output;
    output.phonemes = tag_;
    return output;
  }

private:
  std::string tag_;
};

// Factories that count their calls and can be told to fail.
struct Factories {
  // Counted by tag, not by registered name, and failed attempts count too, since the increment
  // comes before the throw.
  std::map<std::string, int> calls;
  std::vector<std::string> failing;

  lexon::LanguageFactory make(const std::string& tag) {
    // The returned factory points back to this object, so it must not be called once the object is
    // gone. Registrations outlive a test, because unloading drops engines but keeps factories.
    return [this, tag](const std::string& dataPath) -> std::unique_ptr<ILangEngine> {
      ++calls[tag];
      for (const std::string& name : failing) {
        if (name == tag) throw std::runtime_error("file doesn't exist: |" + dataPath + "/" + tag + "|");
      }
      // For example, tag "once" with path "data" gives "once@data".
      return std::make_unique<TaggedEngine>(tag + "@" + dataPath);
    };
  }
};

std::string phonemesOf(const std::string& name) {
  ILangEngine* engine = engines_manager::getEngine(name);
  return engine ? engine->process("").phonemes : "<none>";
}

class Registry : public ::testing::Test {
protected:
  // The registry is shared by all tests in the process, so each one starts with no engines and a
  // known data path. Factories registered by earlier tests remain, which is why the tests mostly
  // use "tl_" names of their own.
  void SetUp() override {
    engines_manager::unloadAllLanguages();
    engines_manager::setDataPath("data");
  }
  void TearDown() override { engines_manager::unloadAllLanguages(); }
  Factories factories;
};

TEST_F(Registry, NamesAreLookedUpInNormalForm) {
  struct Case {
    std::string asked;
    std::string normal;
  };
  // Trimming and lowering work on Unicode, not only ASCII: the em space U+2003 is removed and É
  // becomes é. Hyphens become underscores, and an empty name stays empty.
  const Case cases[] = {{"He-IL", "he_il"},     {"de_ipa  ", "de_ipa"}, {" EN-US ", "en_us"},
                        {"\u2003Zh-CN\n", "zh_cn"}, {"ÉS", "és"},           {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(engines_manager::normalizeLanguage(c.asked), c.normal) << c.asked;
  EXPECT_THROW(engines_manager::normalizeLanguage("de\xFF"), std::range_error);
  // 0xC3 announces a two-byte sequence, but "(" is no continuation byte, so the lookup throws
  // instead of answering false.
  EXPECT_THROW(engines_manager::isEngineSupported("\xC3("), std::range_error);

  engines_manager::registerEngine("tl_a", factories.make("a"));
  // Registration keeps the name as given while lookups normalise theirs: asking for "TL_B"
  // searches for "tl_b", which does not exist.
  engines_manager::registerEngine("TL_B", factories.make("b"));  // never reachable
  EXPECT_TRUE(engines_manager::isEngineSupported(" TL-A "));
  EXPECT_FALSE(engines_manager::isEngineSupported("TL_B"));
  EXPECT_FALSE(engines_manager::isEngineSupported("tl"));
  engines_manager::loadLanguage("TL_B");
  EXPECT_EQ(factories.calls["b"], 0);
  EXPECT_EQ(phonemesOf("TL_B"), "<none>");
}

TEST_F(Registry, LoadCallsTheFactoryOnceWithTheDataPath) {
  engines_manager::registerEngine("tl_once", factories.make("once"));
  engines_manager::loadLanguage("tl_once");
  // The path changes between two loads of the same language to show that the second load neither
  // calls the factory nor rebuilds the engine.
  engines_manager::setDataPath("other");
  engines_manager::loadLanguage("TL-ONCE");
  EXPECT_EQ(factories.calls["once"], 1);
  EXPECT_EQ(phonemesOf("tl_once"), "once@data");  // still the first engine
  engines_manager::unloadLanguage(" TL_once ");
  EXPECT_EQ(phonemesOf("tl_once"), "<none>");
  engines_manager::loadLanguage("tl_once");
  // After unloading, the factory runs again and receives the path in force at that moment.
  EXPECT_EQ(phonemesOf("tl_once"), "once@other");
  engines_manager::unloadLanguage("tl_unknown");  // nothing to do
  // Loading an unregistered name is silent, unlike a factory failure, which throws.
  engines_manager::loadLanguage("tl_unknown");
  EXPECT_EQ(phonemesOf("tl_unknown"), "<none>");
}

TEST_F(Registry, ReplacedFactoryServesTheNextLoad) {
  engines_manager::registerEngine("tl_r", factories.make("first"));
  engines_manager::loadLanguage("tl_r");
  engines_manager::registerEngine("tl_r", factories.make("second"));
  // Replacing a factory leaves the live engine alone; the new one takes effect only after an
  // unload and another load.
  EXPECT_EQ(phonemesOf("tl_r"), "first@data");
  engines_manager::unloadAllLanguages();
  // Unloading everything drops the engines, not the registrations.
  EXPECT_TRUE(engines_manager::isEngineSupported("tl_r"));
  engines_manager::loadLanguage("tl_r");
  EXPECT_EQ(phonemesOf("tl_r"), "second@data");
}

TEST_F(Registry, FailedLoadStoresNothing) {
  engines_manager::registerEngine("tl_f", factories.make("f"));
  factories.failing = {"f"};
  // Written as try and catch because the message is checked as well as the type; ADD_FAILURE
  // reports the case where nothing is thrown.
  try {
    engines_manager::loadLanguage("tl_f");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "file doesn't exist: |data/f|");
  }
  EXPECT_EQ(phonemesOf("tl_f"), "<none>");
  // A failed load is not remembered, so the same name loads as soon as its factory succeeds.
  factories.failing.clear();
  engines_manager::loadLanguage("tl_f");
  EXPECT_EQ(phonemesOf("tl_f"), "f@data");

  // A factory that gives no engine counts as a failure, not as a loaded language.
  engines_manager::registerEngine("tl_null", [](const std::string&) { return std::unique_ptr<ILangEngine>(); });
  EXPECT_THROW(engines_manager::loadLanguage("tl_null"), std::runtime_error);
  EXPECT_EQ(phonemesOf("tl_null"), "<none>");
}

TEST_F(Registry, LoadAllWalksInByteOrderAndStopsAtTheFirstFailure) {
  // The fifteen names under test factories; es_us fails.
  const std::vector<std::string> names = {"en_us", "en_us_ipa", "en_uk", "en_uk_ipa", "es_us",
                                          "es_us_ipa", "de", "de_ipa", "fr_fr_ipa", "fr_ca_ipa",
                                          "pt_br", "pt_br_ipa", "zh_cn", "he_il", "he_il_ipa"};
  for (const std::string& name : names) engines_manager::registerEngine(name, factories.make(name));
  // In byte order de, de_ipa, en_uk, en_uk_ipa, en_us and en_us_ipa come before es_us, so exactly
  // six engines load before the failure. The "tl_" names left by other tests sort after es_us and
  // are not reached.
  factories.failing = {"es_us"};
  EXPECT_THROW(engines_manager::loadAllLanguages(), std::runtime_error);
  std::vector<std::string> loaded;
  for (const std::string& name : names) {
    if (engines_manager::getEngine(name)) loaded.push_back(name);
  }
  // Engines loaded before the failure stay. The list follows the order of names above, not the
  // load order, so en_us comes first here.
  EXPECT_EQ(loaded, (std::vector<std::string>{"en_us", "en_us_ipa", "en_uk", "en_uk_ipa", "de", "de_ipa"}));
  // es_us_ipa sorts directly after es_us, so a zero count shows that the walk stopped at the
  // failure rather than skipping it.
  EXPECT_EQ(factories.calls["es_us_ipa"], 0);
}

TEST_F(Registry, DebugStagesAreStrippedAndKeptInOrder) {
  EngineOutput output;
  // A stage that is blank after stripping is still kept, with empty text.
  output.addDebugOutput("eg_one", lexon::SuperStringU32("   "));
  // The no-break space U+00A0 and the tab are stripped from the ends, while the space between a
  // and b stays.
  output.addDebugOutput("eg_two", lexon::SuperStringU32("\u00A0 a b\t"));
  // Must stop the test on a mismatch, as the next lines index both entries.
  ASSERT_EQ(output.debug.size(), 2u);
  EXPECT_EQ(output.debug[0], std::make_tuple(std::string("eg_one"), std::string("")));
  EXPECT_EQ(output.debug[1], std::make_tuple(std::string("eg_two"), std::string("a b")));
}

TEST_F(Registry, InitialisationRegistersTheFifteenNamesModuleByModule) {
  // Cleared before initialisation so that a value inherited from the environment cannot influence
  // what gets registered.
  unsetenv("TALVEX_LEXON_STANDIN_ENGINE");
  lexon_InitOptions options{};
  options.dataPath = nullptr;  // counts as ""
  // The zeroed options load nothing, so this only registers. It also replaces the test factories
  // that the load-all test left under these same fifteen names.
  lexon_InitializeEx(&options);
  // Every engine registers its real factory, which needs a data path.
  struct Built {
    const char* name;
    const char* error;
  };
  // With an empty path each load must fail, and the message shows which kind of factory answered:
  // most ask for a data path, while the two French ones get as far as their model and print the
  // empty path between the bars.
  const Built built[] = {{"zh_cn", "data path must be provided"},
                         {"en_us", "data path must be provided"},
                         {"en_us_ipa", "data path must be provided"},
                         {"en_uk", "data path must be provided"},
                         {"en_uk_ipa", "data path must be provided"},
                         {"es_us", "data path must be provided"},
                         {"es_us_ipa", "data path must be provided"},
                         {"de", "data path must be provided"},
                         {"de_ipa", "data path must be provided"},
                         {"pt_br", "data path must be provided"},
                         {"pt_br_ipa", "data path must be provided"},
                         {"he_il", "data path must be provided"},
                         {"he_il_ipa", "data path must be provided"},
                         {"fr_fr_ipa", "libspellnet could not load its model from ||"},
                         {"fr_ca_ipa", "libspellnet could not load its model from ||"}};
  for (const Built& b : built) {
    EXPECT_TRUE(engines_manager::isEngineSupported(b.name)) << b.name;
    try {
      // Each name is loaded by itself, so one failure does not hide the others as it would in
      // loadAllLanguages.
      engines_manager::loadLanguage(b.name);
      ADD_FAILURE() << b.name << " loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), b.error) << b.name;
    }
  }
}

}  // namespace
