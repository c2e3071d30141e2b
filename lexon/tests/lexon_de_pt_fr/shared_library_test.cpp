// German and French through the built liblexon.so, loaded with dlopen as
// voxhost loads it, over one fixture folder: both languages answer from their
// real engines, and libspellnet with its tensor runtime comes into the process
// only when French is enabled. The tests run in this order in one process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fixture_folder.h"
#include "lexon.h"

namespace {

std::string binDir() {
  const char* bin = std::getenv("TALVEX_BIN_DIR");
  return bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin";
}

template <typename F>
F bind(void* handle, const char* name) {
  return reinterpret_cast<F>(dlsym(handle, name));
}

// Whether a file whose name holds part is mapped into this process.
bool mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find(part) != std::string::npos;
}

// A copy of liblexon.so alone in a folder, with libspellnet nowhere to be
// found: French fails to enable as a failed start of libspellnet does, and
// German is untouched.
TEST(GermanAndFrenchThroughLiblexon, WithoutLibspellnetOnlyFrenchFails) {
  lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "lexon-alone";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(binDir() + "/liblexon.so", folder / "liblexon.so");
  void* lexon = dlopen((folder / "liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lexon, nullptr) << dlerror();
  auto initializeOptions = bind<decltype(&lexon_InitializeOptions)>(lexon, "lexon_InitializeOptions");
  auto initializeEx = bind<decltype(&lexon_InitializeEx)>(lexon, "lexon_InitializeEx");
  auto enable = bind<decltype(&lexon_EnableLanguage)>(lexon, "lexon_EnableLanguage");
  auto phoneticize = bind<decltype(&lexon_PhoneticizeUTF8)>(lexon, "lexon_PhoneticizeUTF8");
  auto freeString = bind<decltype(&lexon_Free)>(lexon, "lexon_Free");
  auto finalize = bind<decltype(&lexon_Finalize)>(lexon, "lexon_Finalize");
  ASSERT_TRUE(initializeOptions && initializeEx && enable && phoneticize && freeString && finalize);

  lexon_InitOptions options{};
  initializeOptions(&options);
  const std::string dataPath = resources.string();
  options.dataPath = dataPath.c_str();
  initializeEx(&options);
  testing::internal::CaptureStderr();
  enable("fr_fr_ipa");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[lexon] language fr_fr_ipa not loaded: libspellnet could not load its model from |" +
                     dataPath + "|\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("libspellnet not opened: "), std::string::npos) << log;  // the loader's reason
  enable("de");
  struct Case {
    const char* language;
    const char* phonemes;
    int err;
  };
  const Case cases[] = {{"fr_fr_ipa", nullptr, LEXON_ERR_NOT_LOADED}, {"de", "das hWs", LEXON_OK}};
  for (const Case& c : cases) {
    int err = -1;
    char* phonemes = phoneticize("Das Haus", c.language, &err);
    EXPECT_EQ(err, c.err) << c.language;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language;
    freeString(phonemes);
  }
  EXPECT_FALSE(mapped("libspellnet.so"));
  EXPECT_FALSE(mapped("libtorch"));
  finalize();
  dlclose(lexon);
}

TEST(GermanAndFrenchThroughLiblexon, EveryLanguageAnswersFromItsEngine) {
  lexon_fixtures::FixtureFolder resources({"de", "fr_fr_ipa"});
  void* lexon = dlopen((binDir() + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lexon, nullptr) << dlerror();

  auto initializeOptions = bind<decltype(&lexon_InitializeOptions)>(lexon, "lexon_InitializeOptions");
  auto initializeEx = bind<decltype(&lexon_InitializeEx)>(lexon, "lexon_InitializeEx");
  auto enable = bind<decltype(&lexon_EnableLanguage)>(lexon, "lexon_EnableLanguage");
  auto phoneticize = bind<decltype(&lexon_PhoneticizeUTF8)>(lexon, "lexon_PhoneticizeUTF8");
  auto freeString = bind<decltype(&lexon_Free)>(lexon, "lexon_Free");
  auto finalize = bind<decltype(&lexon_Finalize)>(lexon, "lexon_Finalize");
  ASSERT_TRUE(initializeOptions && initializeEx && enable && phoneticize && freeString && finalize);

  lexon_InitOptions options{};
  initializeOptions(&options);
  const std::string dataPath = resources.string();
  options.dataPath = dataPath.c_str();
  initializeEx(&options);
  // German alone leaves libspellnet and the tensor runtime out of the process.
  for (const char* language : {"de", "de_ipa"}) enable(language);
  int err = -1;
  char* german = phoneticize("Das Haus", "de", &err);
  EXPECT_STREQ(german, "das hWs");
  freeString(german);
  EXPECT_FALSE(mapped("libspellnet.so"));
  EXPECT_FALSE(mapped("libtorch"));
  // French opens libspellnet, found beside liblexon, and the runtime with it.
  for (const char* language : {"fr_fr_ipa", "fr_ca_ipa"}) enable(language);
  EXPECT_TRUE(mapped(std::filesystem::canonical(binDir() + "/libspellnet.so").string()));
  EXPECT_TRUE(mapped("libtorch"));

  struct Case {
    const char* language;
    const char* text;
    const char* phonemes;
  };
  const Case cases[] = {
      {"de", "Das Haus", "das hWs"},
      {"de_ipa", "Das Haus", "das haʊ̯s"},
      {"fr_fr_ipa", "Tu dis", "tydis"},
      {"fr_ca_ipa", "Tu dis", "tsydzis"},
  };
  for (const Case& c : cases) {
    int err = -1;
    char* phonemes = phoneticize(c.text, c.language, &err);
    EXPECT_EQ(err, LEXON_OK) << c.language;
    EXPECT_STREQ(phonemes, c.phonemes) << c.language;
    freeString(phonemes);
  }
  finalize();
  dlclose(lexon);
}

}  // namespace
