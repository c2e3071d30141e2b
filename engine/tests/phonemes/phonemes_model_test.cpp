// Phoneme generation for a voice model: its language and phonemizer type come
// from the model, whose load is waited for first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "model/BackgroundLoader.h"
#include "model/cTalvexModelImpl.h"
#include "phonemes/EspeakPhonemizer.h"
#include "phonemes/Phonemes.h"

namespace {

namespace ph = talvexengine::phonemes;
namespace fs = std::filesystem;

class TempFolder {
public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "talvex-phonemes-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer itself, so pattern must be writable and
    // holds the real folder name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempFolder() {
    // The overload with an error code reports failure without throwing, which matters in a
    // destructor: an exception leaving it would end the test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A voice archive as a folder of entries.
std::string writeVoice(const fs::path& folder, const std::map<std::string, std::string>& entries) {
  fs::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the entries are
  // completely written before the folder is handed to loadModel.
  for (const auto& [name, content] : entries) std::ofstream(folder / name, std::ios::binary) << content;
  return folder.string();
}

class PhonemesForModel : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Passing false leaves preloading off; phonemes_preload_test.cpp covers the other setting.
    ph::initialize(std::string(TALVEX_BINARY_DIR) + "/bin/resources.dat", false);  // the fixture resources folder
    ASSERT_GT(espeak_wrapper_Initialize(), 0);
  }
  static void TearDownTestSuite() { ph::finalize(); }

  // GoogleTest builds a new fixture object for each test, so every test gets its own folder. It is
  // removed only after the test body, and with it the local model, is done.
  TempFolder temp;
};

TEST_F(PhonemesForModel, LanguageAndTypeComeFromTheModel) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> entries;
    bool smooth;
    std::string expected;
  };
  const Case cases[] = {
      {"espeak piper voice in Hebrew gives English ids",
       {{"engine_type", "piper"}, {"lang", "he"}, {"model.onnx", "x"}, {"model.onnx.json", R"({"phoneme_type":"espeak"})"}},
       true,
       "1,0,2"},
      {"piper voice without espeak reads liblexon phonemes",
       {{"engine_type", "piper"}, {"lang", "en_us"}, {"model.onnx", "x"}, {"model.onnx.json", R"({})"}},
       false,
       "_ hAlo wRld _"},
  };
  for (const Case& c : cases) {
    cTalvexModelImpl model;
    cTalvexModelLoadOptions options{nullptr, true};
    ASSERT_TRUE(model.loadModel(writeVoice(temp.path / c.name, c.entries), &options)) << c.name;
    // An empty text keeps the espeak case independent of pronunciation rules: only the frame of
    // start 1, pad 0 and end 2 remains.
    const std::string text = c.expected == "1,0,2" ? "" : "Hello world.";
    EXPECT_EQ(ph::generatePhonemes(&model, text, nullptr, c.smooth), c.expected) << c.name;
    model.unload();
  }
}

TEST_F(PhonemesForModel, FailedModelLoadRaisesTheLoadersError) {
  cTalvexModelImpl model;
  cTalvexModelLoadOptions options{nullptr, true};
  ASSERT_TRUE(model.loadModel(writeVoice(temp.path / "broken",
                                         {{"engine_type", "piper"},
                                          {"model.onnx", "x"},
                                          {"model.onnx.json", R"({"standin":{"fail_load":"damaged"}})"}}),
                              &options));
  // loadModel has already returned true above although this voice fails to load. The failure
  // surfaces only here, when generatePhonemes waits for the background load.
  EXPECT_THROW(ph::generatePhonemes(&model, "Hello world.", nullptr, false), talvexengine::BackgroundLoadingException);
  model.unload();
}

}  // namespace
