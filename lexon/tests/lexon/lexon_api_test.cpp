// The built liblexon.so, loaded with dlopen as a program would load it: its
// exported symbols, error codes, name lookup, the library-wide text and
// phoneme clean-up, the debug stages, finalising and re-use, and loading
// every language in byte order until the first factory that fails. Test
// language names are served by the stand-in engine, switched on per test
// through TALVEX_LEXON_STANDIN_ENGINE; the engines read the resources
// lexon-make-fixture writes (by default a folder with English and Spanish).
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "../lexon_zh/zh_cn_fixture.h"
#include "fixture_folder.h"
#include "lexon.h"
#include "lexon_fixtures.h"

namespace {

std::string libraryPath() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/liblexon.so";
}

// Every defined global or weak symbol of the file's dynamic symbol table.
std::set<std::string> exportedSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
  if (header->e_shoff + static_cast<uint64_t>(header->e_shnum) * sizeof(Elf64_Shdr) > image.size()) return names;
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= header->e_shnum) continue;
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[i].sh_offset);
    const size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t s = 0; s < count; ++s) {
      const unsigned bind = ELF64_ST_BIND(symbols[s].st_info);
      if ((bind != STB_GLOBAL && bind != STB_WEAK) || symbols[s].st_shndx == SHN_UNDEF) continue;
      names.insert(image.data() + strings.sh_offset + symbols[s].st_name);
    }
  }
  return names;
}

struct Api {
  decltype(&lexon_InitializeEx) initializeEx;
  decltype(&lexon_Initialize) initialize;
  decltype(&lexon_InitializeOptions) initializeOptions;
  decltype(&lexon_EnableLanguage) enable;
  decltype(&lexon_DisableLanguage) disable;
  decltype(&lexon_DisableAllLanguages) disableAll;
  decltype(&lexon_Finalize) finalize;
  decltype(&lexon_IsLanguageSupported) isSupported;
  decltype(&lexon_PhoneticizeUTF8) phoneticize;
  decltype(&lexon_PhoneticizeUTF16) phoneticize16;
  decltype(&lexon_NormalizeUTF8) normalize;
  decltype(&lexon_NormalizeUTF16) normalize16;
  decltype(&lexon_ProcessUTF8) process;
  decltype(&lexon_Free) free;
  decltype(&lexon_FreeOutput) freeOutput;
};

const char* const kAllLanguagesInByteOrder[] = {"de",        "de_ipa",    "en_uk",     "en_uk_ipa", "en_us",
                                                "en_us_ipa", "es_us",     "es_us_ipa", "fr_ca_ipa", "fr_fr_ipa",
                                                "he_il",     "he_il_ipa", "pt_br",     "pt_br_ipa", "zh_cn"};

// A result of a text call: the string (or "<null>") and the error code.
struct Outcome {
  std::string text;
  int err;
  bool operator==(const Outcome& other) const { return text == other.text && err == other.err; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << "{\"" << outcome.text << "\", err " << outcome.err << "}";
}

class LexonApi : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    bind(api_.initializeEx, "lexon_InitializeEx");
    bind(api_.initialize, "lexon_Initialize");
    bind(api_.initializeOptions, "lexon_InitializeOptions");
    bind(api_.enable, "lexon_EnableLanguage");
    bind(api_.disable, "lexon_DisableLanguage");
    bind(api_.disableAll, "lexon_DisableAllLanguages");
    bind(api_.finalize, "lexon_Finalize");
    bind(api_.isSupported, "lexon_IsLanguageSupported");
    bind(api_.phoneticize, "lexon_PhoneticizeUTF8");
    bind(api_.phoneticize16, "lexon_PhoneticizeUTF16");
    bind(api_.normalize, "lexon_NormalizeUTF8");
    bind(api_.normalize16, "lexon_NormalizeUTF16");
    bind(api_.process, "lexon_ProcessUTF8");
    bind(api_.free, "lexon_Free");
    bind(api_.freeOutput, "lexon_FreeOutput");
    englishAndSpanish_ = new lexon_fixtures::FixtureFolder({"en_us", "es_us"});
    // Nothing has initialised the library yet.
    beforeInitialisation_ = phoneticize("Hello world.", "en_us");
    supportedBeforeInitialisation_ = api_.isSupported("en_us");
  }

  static void TearDownTestSuite() {
    delete englishAndSpanish_;
    englishAndSpanish_ = nullptr;
  }

  template <typename F>
  static void bind(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle_, name));
    ASSERT_NE(function, nullptr) << name;
  }

  // Unloads everything and initialises again with the stand-in engine
  // selection given (null: no stand-in) and the data path given (empty: the
  // English and Spanish fixture folder).
  static void initialise(const char* standin, bool loadAll = false, const std::string& dataPath = "") {
    static std::string keptDataPath;
    keptDataPath = dataPath.empty() ? englishAndSpanish_->string() : dataPath;
    if (standin) {
      setenv("TALVEX_LEXON_STANDIN_ENGINE", standin, 1);
    } else {
      unsetenv("TALVEX_LEXON_STANDIN_ENGINE");
    }
    api_.finalize();
    lexon_InitOptions options{};
    options.loadAllLanguages = 1;
    api_.initializeOptions(&options);
    EXPECT_EQ(options.loadAllLanguages, 0);
    options.loadAllLanguages = loadAll ? 1 : 0;
    options.dataPath = keptDataPath.c_str();
    api_.initializeEx(&options);
  }

  static Outcome take(char* result, int err) {
    Outcome outcome{result ? result : "<null>", err};
    api_.free(result);
    return outcome;
  }

  static Outcome phoneticize(const char* text, const char* language) {
    int err = -1;
    char* result = api_.phoneticize(text, language, &err);
    return take(result, err);
  }

  static Outcome normalize(const char* text, const char* language) {
    int err = -1;
    char* result = api_.normalize(text, language, &err);
    return take(result, err);
  }

  static void* handle_;
  static lexon_fixtures::FixtureFolder* englishAndSpanish_;
  static Api api_;
  static Outcome beforeInitialisation_;
  static bool supportedBeforeInitialisation_;
};

void* LexonApi::handle_ = nullptr;
lexon_fixtures::FixtureFolder* LexonApi::englishAndSpanish_ = nullptr;
Api LexonApi::api_{};
Outcome LexonApi::beforeInitialisation_{};
bool LexonApi::supportedBeforeInitialisation_ = true;

TEST_F(LexonApi, ExportsExactlyTheFifteenFunctions) {
  const std::set<std::string> expected = {
      "lexon_InitializeEx",     "lexon_Initialize",      "lexon_InitializeOptions", "lexon_EnableLanguage",
      "lexon_DisableLanguage",  "lexon_DisableAllLanguages", "lexon_Finalize",      "lexon_IsLanguageSupported",
      "lexon_PhoneticizeUTF8",  "lexon_PhoneticizeUTF16", "lexon_NormalizeUTF8",   "lexon_NormalizeUTF16",
      "lexon_ProcessUTF8",      "lexon_Free",            "lexon_FreeOutput"};
  EXPECT_EQ(exportedSymbols(libraryPath()), expected);
}

TEST_F(LexonApi, BeforeInitialisationNoLanguageIsKnown) {
  EXPECT_EQ(beforeInitialisation_, (Outcome{"<null>", LEXON_ERR_NOT_LOADED}));
  EXPECT_FALSE(supportedBeforeInitialisation_);
}

TEST_F(LexonApi, NamesAreNormalisedAndLanguagesWithoutTheirDataFailToEnable) {
  initialise(nullptr);
  for (const char* name : kAllLanguagesInByteOrder) EXPECT_TRUE(api_.isSupported(name)) << name;
  struct Case {
    const char* name;
    bool supported;
  };
  const Case cases[] = {{" EN-US ", true}, {"He-IL", true}, {"de_ipa  ", true}, {"\tFR-CA_IPA\n", true},
                        {"en", false},     {"fr", false},   {"", false},        {"en us", false}};
  for (const Case& c : cases) EXPECT_EQ(api_.isSupported(c.name), c.supported) << '"' << c.name << '"';

  testing::internal::CaptureStderr();
  api_.enable("he_il");
  const std::string log = testing::internal::GetCapturedStderr();
  // Its engine finds no resources at the data path.
  EXPECT_NE(log.find("[lexon] language he_il not loaded: "), std::string::npos) << log;
  EXPECT_EQ(phoneticize("שלום עולם.", "he_il"), (Outcome{"<null>", LEXON_ERR_NOT_LOADED}));

  // Loading every language stops at the first one ("de"): none is loaded.
  initialise(nullptr, true);
  for (const char* name : kAllLanguagesInByteOrder) {
    EXPECT_EQ(phoneticize("a", name).err, LEXON_ERR_NOT_LOADED) << name;
  }
}

TEST_F(LexonApi, ErrorCodesSayWhatFailed) {
  initialise(nullptr);
  EXPECT_EQ(phoneticize("Hello world.", "en_us"), (Outcome{"<null>", LEXON_ERR_NOT_LOADED}));  // not enabled
  api_.enable(" EN-US ");
  struct Case {
    const char* what;
    const char* text;
    const char* language;
    Outcome expected;
  };
  const Case cases[] = {
      {"lexicon words", "Hello world.", "en_us", {"hAlo wRld", LEXON_OK}},
      {"name normalised", "Hello world.", "En-Us", {"hAlo wRld", LEXON_OK}},
      {"letter-to-sound", " Big cat! ", "en_us", {"big kct", LEXON_OK}},
      {"empty result is a string", "", "en_us", {"", LEXON_OK}},
      {"registered, not enabled", "Hallo Welt.", "de", {"<null>", LEXON_ERR_NOT_LOADED}},
      {"unknown name", "Hello", "xx", {"<null>", LEXON_ERR_NOT_LOADED}},
      {"null text", nullptr, "en_us", {"<null>", LEXON_ERR_FAILED}},
      {"text not UTF-8", "bad \xFF text", "en_us", {"<null>", LEXON_ERR_FAILED}},
      {"name not UTF-8", "Hello", "en\xFF", {"<null>", LEXON_ERR_FAILED}},
      {"null name", "Hello", nullptr, {"<null>", LEXON_ERR_FAILED}},
  };
  for (const Case& c : cases) EXPECT_EQ(phoneticize(c.text, c.language), c.expected) << c.what;

  // A null err pointer: the same call, nothing reported.
  char* result = api_.phoneticize("Hello world.", "en_us", nullptr);
  EXPECT_STREQ(result, "hAlo wRld");
  api_.free(result);
  EXPECT_EQ(api_.phoneticize(nullptr, "en_us", nullptr), nullptr);

  // Ill-formed names are logged and refused, never raised through the export.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(api_.isSupported("\xC3("));
  api_.enable("\xC3(");
  api_.disable("\xC3(");
  EXPECT_FALSE(api_.isSupported(nullptr));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] language c328 not supported: wstring_convert::from_bytes"), std::string::npos) << log;
  EXPECT_NE(log.find("[lexon] language c328 not loaded: wstring_convert::from_bytes"), std::string::npos) << log;
  api_.free(nullptr);
  api_.freeOutput(nullptr);
}

// Text that is not UTF-8 meets each language's own conversion; nothing in
// the library checks it first.
// - Strict: the engines decode the text to code points; an ill-formed
//   sequence is error 2, one cut short by the end of the text is dropped.
// - Spanish: its first pass reads the text with the regex library's decoder,
//   which refuses every ill-formed sequence, one cut short by the end too.
// - French: libspellnet leaves every ill-formed part out and reads the rest.
// - Hebrew rules (he_il): the analyser reads each ill-formed sequence as
//   U+FFFD; its normalised text is the text as given.
// - libmarknet (he_il_ipa with its resources): any bytes give some text.
// lexon_ProcessUTF8 strips its first stage, the text as given, by the strict
// conversion, so there ill-formed text is error 2 in every language.
TEST_F(LexonApi, IllFormedUtf8MeetsEachLanguagesOwnConversion) {
  lexon_fixtures::FixtureFolder everyLanguage;
  if (!std::filesystem::exists(everyLanguage.path() / "lexon_resources" / "zh_cn"))
    zh_fixture::writeResources(everyLanguage.string());
  ASSERT_TRUE(std::filesystem::exists(everyLanguage.path() / "marknet_resources"));
  initialise(nullptr, false, everyLanguage.string());

  enum class Reading { Strict, RegexDecoder, French, HebrewRules, Marknet };
  struct Language {
    const char* name;
    Reading reading;
  };
  const Language languages[] = {
      {"de", Reading::Strict},           {"de_ipa", Reading::Strict},           {"en_uk", Reading::Strict},
      {"en_uk_ipa", Reading::Strict},    {"en_us", Reading::Strict},            {"en_us_ipa", Reading::Strict},
      {"es_us", Reading::RegexDecoder},  {"es_us_ipa", Reading::RegexDecoder},  {"fr_ca_ipa", Reading::French},
      {"fr_fr_ipa", Reading::French},    {"he_il", Reading::HebrewRules},       {"he_il_ipa", Reading::Marknet},
      {"pt_br", Reading::Strict},        {"pt_br_ipa", Reading::Strict},        {"zh_cn", Reading::Strict},
  };
  ASSERT_EQ(std::size(languages), std::size(kAllLanguagesInByteOrder));

  // Each ill-formed text, and the well-formed text each reading takes it
  // for: the strict conversion (null: error 2), French without the bad
  // bytes, U+FFFD for the Hebrew engines.
  struct Row {
    const char* what;
    std::string text;
    const char* strictAs;
    std::string frenchAs;
    std::string replacedAs;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const Row rows[] = {
      {"stray continuation byte", "tu \x80" "dis", nullptr, "tu dis", "tu " + fffd + "dis"},
      {"stray byte in Hebrew", shalom + "\xBF " + shalom, nullptr, shalom + " " + shalom,
       shalom + fffd + " " + shalom},
      {"cut short by the end", "tu dis\xE4\xB8", "tu dis", "tu dis", "tu dis" + fffd},
      {"cut short by a blank", "tu \xE4\xB8 dis", nullptr, "tu  dis", "tu " + fffd + " dis"},
      {"overlong \"/\"", "tu \xC0\xAF dis", nullptr, "tu  dis", "tu " + fffd + fffd + " dis"},
      {"overlong \"/\" in three bytes", "tu \xE0\x80\xAF dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + " dis"},
      {"surrogate U+D800", "tu \xED\xA0\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + " dis"},
      {"U+110000", "tu \xF4\x90\x80\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + fffd + " dis"},
      {"lead byte beyond U+10FFFF", "tu \xF5\x80\x80\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + fffd + " dis"},
      {"byte 0xFE", "tu \xFE" "dis", nullptr, "tu dis", "tu " + fffd + "dis"},
      // Lead bytes of the old five- and six-byte forms, with continuation
      // bytes that a decoder masking off their high bits reads as a character.
      {"five-byte lead 0xF9", "tu \xF9\x80\x80\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + fffd + " dis"},
      {"five-byte lead 0xF8", "tu \xF8\x90\x80\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + fffd + " dis"},
      {"six-byte lead 0xFC", "tu \xFC\x80\x80\x80 dis", nullptr, "tu  dis",
       "tu " + fffd + fffd + fffd + fffd + " dis"},
  };
  const Outcome failed{"<null>", LEXON_ERR_FAILED};
  for (const Language& language : languages) {
    api_.enable(language.name);
    ASSERT_EQ(phoneticize("tu dis", language.name).err, LEXON_OK) << language.name;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(language.name) + ": " + row.what);
      const char* text = row.text.c_str();
      // What the strict conversion takes the row for (null: refused); every
      // row is ill-formed, so the regex library's decoder refuses each.
      const char* readAs = language.reading == Reading::RegexDecoder ? nullptr : row.strictAs;
      switch (language.reading) {
        case Reading::Strict:
        case Reading::RegexDecoder:
          if (readAs) {
            EXPECT_EQ(phoneticize(text, language.name), phoneticize(readAs, language.name));
            EXPECT_EQ(normalize(text, language.name), normalize(readAs, language.name));
          } else {
            EXPECT_EQ(phoneticize(text, language.name), failed);
            EXPECT_EQ(normalize(text, language.name), failed);
          }
          break;
        case Reading::French: {
          const Outcome read = phoneticize(row.frenchAs.c_str(), language.name);
          EXPECT_EQ(read.err, LEXON_OK);
          EXPECT_EQ(phoneticize(text, language.name), read);
          EXPECT_EQ(normalize(text, language.name), (Outcome{"", LEXON_OK}));
          break;
        }
        case Reading::HebrewRules:
        case Reading::Marknet: {
          const Outcome read = phoneticize(row.replacedAs.c_str(), language.name);
          EXPECT_EQ(read.err, LEXON_OK);
          EXPECT_FALSE(read.text.empty());
          EXPECT_EQ(phoneticize(text, language.name), read);
          EXPECT_EQ(normalize(text, language.name),
                    (Outcome{language.reading == Reading::HebrewRules ? row.text : "", LEXON_OK}));
          break;
        }
      }
      lexon_ProcessOptions options{language.name};
      int err = -1;
      lexon_ProcessOutput* output = api_.process(text, &options, &err);
      if (readAs) {
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(err, LEXON_OK);
        EXPECT_EQ(output->phonemes, phoneticize(text, language.name).text);
        api_.freeOutput(output);
      } else {
        EXPECT_EQ(output, nullptr);
        EXPECT_EQ(err, LEXON_ERR_FAILED);
      }
    }
    api_.disable(language.name);
  }
  // In the toy model's sounds: the left-out byte and character leave
  // "tu dis" as it was.
  api_.enable("fr_fr_ipa");
  EXPECT_EQ(phoneticize("tu \x80" "dis\xE4\xB8", "fr_fr_ipa"), (Outcome{"tydis", LEXON_OK}));
  api_.disable("fr_fr_ipa");
}

// French folds capitals to lower case over the whole text at once; a stray
// byte anywhere used to leave the text unfolded, and every capitalised word
// was then read as nothing.
TEST_F(LexonApi, FrenchReadsIllFormedTextAsTheTextWithoutTheBadBytes) {
  lexon_fixtures::FixtureFolder french({"fr_fr_ipa"});
  initialise(nullptr, false, french.string());
  struct Row {
    const char* what;
    std::string text;
    std::string withoutBadBytes;
  };
  const Row rows[] = {
      {"stray byte at the start", "\x80PARIS est belle", "PARIS est belle"},
      {"stray byte in the middle", "PARIS est\xBF belle", "PARIS est belle"},
      {"stray byte at the end", "PARIS est belle\x80", "PARIS est belle"},
      {"character cut off at the end", "PARIS est belle\xC3", "PARIS est belle"},
      {"lead byte followed by a letter", "PARIS \xC3" "est Belle", "PARIS est Belle"},
      {"overlong, then capitals", "\xC0\xAF" "ETE \xC3\x89T\xC3\x89", "ETE \xC3\x89T\xC3\x89"},
  };
  for (const char* language : {"fr_fr_ipa", "fr_ca_ipa"}) {
    api_.enable(language);
    // The capitals are read at all: the fault shows as their sounds missing.
    ASSERT_NE(phoneticize("PARIS est belle", language), phoneticize("est belle", language)) << language;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(language) + ": " + row.what);
      const Outcome clean = phoneticize(row.withoutBadBytes.c_str(), language);
      ASSERT_EQ(clean.err, LEXON_OK);
      EXPECT_FALSE(clean.text.empty());
      EXPECT_EQ(phoneticize(row.text.c_str(), language), clean);
    }
    api_.disable(language);
  }
}

TEST_F(LexonApi, Utf16TextIsConvertedFirst) {
  initialise("xx_standin");
  api_.enable("en_us");
  api_.enable("xx_standin");
  int err = -1;
  char* phonemes = api_.phoneticize16(u"Hello world.", "en_us", &err);
  EXPECT_EQ(take(phonemes, err), (Outcome{"hAlo wRld", LEXON_OK}));
  // A lone surrogate becomes U+FFFD; a pair is one character; also at the
  // very end (the stand-in's normalised text is the text it was given).
  const char16_t mixed[] = {u'A', 0xD800, u'b', 0xD83D, 0xDE00, 0xDBFF, 0};
  char* normalised = api_.normalize16(mixed, "xx_standin", &err);
  EXPECT_EQ(take(normalised, err), (Outcome{"A\xEF\xBF\xBD" "b\xF0\x9F\x98\x80\xEF\xBF\xBD", LEXON_OK}));
  char* none = api_.normalize16(nullptr, "en_us", &err);
  EXPECT_EQ(take(none, err), (Outcome{"<null>", LEXON_ERR_FAILED}));
  char* notLoaded = api_.phoneticize16(u"x", "de", &err);
  EXPECT_EQ(take(notLoaded, err), (Outcome{"<null>", LEXON_ERR_NOT_LOADED}));
}

TEST_F(LexonApi, TypographicCharactersReachTheEngineAsAscii) {
  initialise("xx_standin");
  api_.enable("xx_standin");  // the stand-in hands back the text it received
  struct Case {
    const char* character;
    const char* replacement;
  };
  // In the order the library replaces them.
  const Case cases[] = {
      {"\u2013", "-"}, {"\u2014", "-"}, {"\u2010", "-"}, {"\u2011", "-"}, {"\u2012", "-"}, {"\u00AD", "-"},
      {"\u2015", "-"}, {"\u2053", "-"}, {"\u2212", "-"}, {"\u2018", "'"}, {"\u2019", "'"}, {"\u201A", "'"},
      {"\u201B", "'"}, {"\u2032", "'"}, {"\u02B9", "'"}, {"\u02BC", "'"}, {"\u02BB", "'"}, {"\u02BD", "'"},
      {"\u02BE", "'"}, {"\u02BF", "'"}, {"\u05F3", "'"}, {"\u3001", ","}, {"\uFF0C", ","},
  };
  std::string all, allReplaced;
  for (const Case& c : cases) {
    EXPECT_EQ(normalize((std::string("x") + c.character + "y").c_str(), "xx_standin"),
              (Outcome{std::string("x") + c.replacement + "y", LEXON_OK}))
        << c.character;
    all += c.character;
    allReplaced += c.replacement;
  }
  EXPECT_EQ(normalize(all.c_str(), "xx_standin"), (Outcome{allReplaced, LEXON_OK}));
  EXPECT_EQ(normalize("don\u2019t", "xx_standin"), (Outcome{"don't", LEXON_OK}));
  // Double quotation marks, other spaces and everything else pass unchanged.
  const char* untouched = "\u201CHi\u201D\u2003\u00A0\u2026\u00AB\u00BB";
  EXPECT_EQ(normalize(untouched, "xx_standin"), (Outcome{untouched, LEXON_OK}));
}

TEST_F(LexonApi, PhonemesAreCleanedAfterTheEngine) {
  initialise("xx_standin");
  api_.enable("xx_standin");
  struct Case {
    const char* engineOutput;
    const char* expected;
  };
  const Case cases[] = {
      {"  a  _  _ b  ", "a _ b"},
      {"_ a _", "a"},
      {"a\u200Db", "ab"},  // the joiner leaves no space
      {"a \u200D b", "a b"},
      {"a _ _ _ b", "a _ b"},
      {"\t a   b \n", "a b"},
      {"_ _ _", ""},
      {"a_b", "a_b"},
      {"a  _b", "a _b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phoneticize((std::string("phonemes:") + c.engineOutput).c_str(), "xx_standin"),
              (Outcome{c.expected, LEXON_OK}))
        << '"' << c.engineOutput << '"';
  }
}

TEST_F(LexonApi, ProcessReportsEveryStageInOrder) {
  initialise("xx_standin");
  api_.enable("xx_standin");
  lexon_ProcessOptions options{"XX-STANDIN"};
  int err = -1;
  const char* text = "phonemes:  \u2018a\u2019  _ b \u200D ";
  lexon_ProcessOutput* output = api_.process(text, &options, &err);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(err, LEXON_OK);
  EXPECT_STREQ(output->normalized, "phonemes:  'a'  _ b \u200D ");  // the stand-in's: the cleaned text
  EXPECT_STREQ(output->phonemes, "'a' _ b");
  std::vector<std::pair<std::string, std::string>> stages;
  for (int32_t i = 0; i < output->debugCount; ++i) stages.emplace_back(output->debug[i].name, output->debug[i].text);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ep_original", "phonemes:  \u2018a\u2019  _ b \u200D"},  // a joiner is not white space
      {"ep_preprocessed", "phonemes:  'a'  _ b \u200D"},
      {"eg_standin", "'a'  _ b \u200D"},
      {"ep_engine", "'a'  _ b \u200D"},
      {"ep_postprocessed", "'a' _ b"},
  };
  EXPECT_EQ(stages, expected);
  api_.freeOutput(output);

  // The same phonemes as phoneticizing, and the same error codes.
  EXPECT_EQ(phoneticize(text, "xx_standin"), (Outcome{"'a' _ b", LEXON_OK}));
  EXPECT_EQ(api_.process(nullptr, &options, &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_FAILED);
  EXPECT_EQ(api_.process("a\xFF", &options, &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_FAILED);
  lexon_ProcessOptions other{"zh_cn"};
  EXPECT_EQ(api_.process("a", &other, &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);
  EXPECT_EQ(api_.process("a", nullptr, &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_FAILED);
}

TEST_F(LexonApi, FinalizeUnloadsButKeepsTheRegistry) {
  initialise("xx_standin,yy_standin");
  api_.enable("yy_standin");
  api_.enable("xx_standin");
  EXPECT_EQ(phoneticize("phonemes:b", "yy_standin"), (Outcome{"b", LEXON_OK}));
  api_.disable(" YY-STANDIN ");
  EXPECT_EQ(phoneticize("phonemes:b", "yy_standin").err, LEXON_ERR_NOT_LOADED);
  EXPECT_EQ(phoneticize("phonemes:a", "xx_standin").err, LEXON_OK);
  api_.disableAll();
  EXPECT_EQ(phoneticize("phonemes:a", "xx_standin").err, LEXON_ERR_NOT_LOADED);

  api_.enable("yy_standin");
  api_.finalize();
  EXPECT_EQ(phoneticize("phonemes:b", "yy_standin").err, LEXON_ERR_NOT_LOADED);
  EXPECT_TRUE(api_.isSupported("yy_standin"));
  api_.enable("yy_standin");  // no new initialisation
  EXPECT_EQ(phoneticize("phonemes:b", "yy_standin"), (Outcome{"b", LEXON_OK}));
}

TEST_F(LexonApi, LoadingEveryLanguageStopsAtTheFirstFactoryThatFails) {
  // The engines before es_us read the fixture's resources, which lack the
  // Spanish ones: es_us raises.
  lexon_fixtures::FixtureFolder resources({"de", "en_us", "en_us_ipa", "en_uk", "en_uk_ipa", "fr_fr_ipa", "pt_br"});
  testing::internal::CaptureStderr();
  initialise(nullptr, true, resources.string());
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] loading every language stopped: file doesn't exist: "
                     "|lexon_resources/es_us/es_us_lex_dict.txt.lexdict|\n"),
            std::string::npos)
      << log;
  bool beforeFailure = true;
  for (const char* name : kAllLanguagesInByteOrder) {
    if (std::string(name) == "es_us") beforeFailure = false;
    EXPECT_EQ(phoneticize("a", name).err, beforeFailure ? LEXON_OK : LEXON_ERR_NOT_LOADED) << name;
  }
  // lexon_Initialize loads every language too.
  api_.finalize();
  lexon_fixtures::FixtureFolder everything({"de", "en_us", "en_us_ipa", "en_uk", "en_uk_ipa", "es_us",
                                           "es_us_ipa", "fr_fr_ipa", "pt_br", "he_il"});
  api_.initialize(everything.string().c_str());
  // zh_cn has its real engine, which finds no resources here.
  for (const char* name : kAllLanguagesInByteOrder) {
    EXPECT_EQ(phoneticize("a", name).err, std::string(name) == "zh_cn" ? LEXON_ERR_NOT_LOADED : LEXON_OK) << name;
  }
}

}  // namespace
