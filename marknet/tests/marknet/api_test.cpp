// libmarknet through its exports over fixture resource archives (a folder, a
// zip file and a zip image in memory) with a scripted diacritisation model.
// The library's state is process-wide, so the tests walk one life cycle in
// order: the first initialisation, which reads the dictionaries, uses an
// archive without the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhonetizerFixtures.h"
#include "cMarknet.h"

namespace {

using namespace marknettest;

// What one call gave: a copy of the returned IPA and the text written to stderr meanwhile.
struct Result {
    std::string ipa;
    std::string log;
};

// Captures stderr around the call, so that a test can tell from the log whether the model ran. err
// starts at -1, so the check for 0 also proves that the call set it.
Result phoneticize(const std::string& text) {
    Result r;
    int err = -1;
    testing::internal::CaptureStderr();
    char* out = cMarknet_PhoneticizeUTF8(text.c_str(), &err);
    r.log = testing::internal::GetCapturedStderr();
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(err, 0);
    if (out) r.ipa = out;
    cMarknet_Free(out);
    return r;
}

// log receives only what this call wrote and loses its former content, so one string serves a
// whole test.
bool initialise(const std::string& path, std::string& log) {
    testing::internal::CaptureStderr();
    const bool ok = cMarknet_InitializeFromFile(path.c_str());
    log = testing::internal::GetCapturedStderr();
    return ok;
}

// The search goes on one byte after each hit, so overlapping hits count as well: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

const std::string kLoading = "Loading native diacritizer...\n";
const std::string kModelLoaded = std::string("NativeDiacritizer: loaded model (fp32 CPU mode) from ") + kModelPath + "\n";
// Has no line end, unlike the two texts above: it is counted inside a log, not compared with a
// whole one.
const std::string kInference = "NativeDiacritizer: running inference";

// The archives are built once and shared. They differ only in the model and in the reading of
// SHALOM, so a changed reading would show that a second archive's dictionary was read.
class MarknetApi : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        torchscriptfixtures::prepare({"marknet_pointer"});
        tmp = new marknettest::TempFolder;
        noModel = (tmp->path / "no-model").string();
        writeEntries(tmp->path / "no-model", phonetizerResources(false, SHALOM_IPA));
        full = (tmp->path / "full.zip").string();
        modeltest::writeFile(full, modeltest::zipBytes(phonetizerResources(true, SHALOM_IPA)));
        // the same with other dictionaries, which are never read
        other = (tmp->path / "other.zip").string();
        modeltest::writeFile(other, modeltest::zipBytes(phonetizerResources(true, "other")));
    }
    static void TearDownTestSuite() { delete tmp; }

    static marknettest::TempFolder* tmp;
    static std::string noModel, full, other;
};
marknettest::TempFolder* MarknetApi::tmp = nullptr;
std::string MarknetApi::noModel, MarknetApi::full, MarknetApi::other;

TEST_F(MarknetApi, ArchiveWithoutTheModelLoadsTheDictionaries) {
    std::string log;
    EXPECT_TRUE(initialise(noModel, log));
    // Initialising succeeds without the model, since the dictionaries are loaded. The letters
    // U+05D0 to U+05EA make 27 entries; the three bracketed tokens of the vocabulary are not in
    // the count.
    EXPECT_EQ(log, "Loaded dictionaries: 1 acronyms, 1 overrides, 1 English IPA\n" + kLoading +
                       "CharTokenizer: loaded 27 vocab entries from " + kTokenizerPath +
                       "\nNativeDiacritizer: failed to load model: can't open file\n"
                       "Error: Failed to initialize native diacritizer\n");
    // dictionary hits, the construct-state pair (h to Z, which is finished as
    // ʒ); no model call
    struct Case {
        std::string text;
        std::string expected;
    };
    // ACRONYM's entry holds an h, which the pair turns into Z and the last pass into ʒ. The
    // lexicon form of "hello" is first rewritten to helˈo and then goes the same way. SHALOM's
    // reading has no h and only gains the pause marks.
    const Case cases[] = {
        {SHALOM, "_ " + SHALOM_IPA + " _"},
        {ACRONYM, "_ ts\u02C8a\u0292al _"},
        {"hello", "_ \u0292el\u02C8o _"},
        {hebrew::BET, BET_BARE},
    };
    for (const auto& c : cases) {
        const Result r = phoneticize(c.text);
        EXPECT_EQ(r.ipa, c.expected) << c.text;
        EXPECT_EQ(r.log, "") << c.text;
    }
}

TEST_F(MarknetApi, InitialiseFinaliseInitialise) {
    std::string log;
    EXPECT_TRUE(initialise(full, log));
    // the dictionaries are not read again
    EXPECT_EQ(log, kLoading + "CharTokenizer: loaded 27 vocab entries from " + kTokenizerPath + "\n" + kModelLoaded);
    const Result pointed = phoneticize(hebrew::BET);
    // The exact reading is left open here; it is kept to be compared with the one from the other
    // archive.
    EXPECT_NE(pointed.ipa, BET_BARE);
    EXPECT_EQ(count(pointed.log, kInference), 1u);
    EXPECT_EQ(phoneticize(SHALOM).ipa, "_ " + SHALOM_IPA + " _");

    testing::internal::CaptureStderr();
    cMarknet_Finalize();
    cMarknet_Finalize();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Finalising drops the model but not the dictionaries: the bet falls back to its bare reading,
    // while SHALOM still has its entry.
    const Result bare = phoneticize(hebrew::BET);
    EXPECT_EQ(bare.ipa, BET_BARE);
    EXPECT_EQ(bare.log, "");
    EXPECT_EQ(phoneticize(SHALOM).ipa, "_ " + SHALOM_IPA + " _");

    // another archive: its model is loaded, its dictionaries are not read
    EXPECT_TRUE(initialise(other, log));
    EXPECT_EQ(log, kLoading + "CharTokenizer: loaded 27 vocab entries from " + kTokenizerPath + "\n" + kModelLoaded);
    EXPECT_EQ(phoneticize(hebrew::BET).ipa, pointed.ipa);
    // Had the new archive's dictionary been read, this would be "other".
    EXPECT_EQ(phoneticize(SHALOM).ipa, "_ " + SHALOM_IPA + " _");
}

// Relies on the test before, which leaves a model loaded. The loading line is written all the
// same, but no tokenizer or model line follows it, and the archive without a model leaves the
// loaded one in use.
TEST_F(MarknetApi, InitialisingAgainReadsNothing) {
    std::string log;
    EXPECT_TRUE(initialise(full, log));
    EXPECT_EQ(log, kLoading);
    EXPECT_TRUE(initialise(noModel, log));
    EXPECT_EQ(log, kLoading);
    EXPECT_EQ(count(phoneticize(hebrew::BET).log, kInference), 1u);
}

TEST_F(MarknetApi, MemoryImage) {
    // Drops the model that the earlier tests left; otherwise the log would hold the loading line
    // alone.
    cMarknet_Finalize();
    const std::string image = modeltest::zipBytes(phonetizerResources(true, "unused"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cMarknet_InitializeFromMemory(image.data(), static_cast<int>(image.size())));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              kLoading + "CharTokenizer: loaded 27 vocab entries from " + kTokenizerPath + "\n" + kModelLoaded);
    const Result r = phoneticize(hebrew::BET);
    EXPECT_NE(r.ipa, BET_BARE);
    EXPECT_EQ(count(r.log, kInference), 1u);
    cMarknet_Finalize();
}

}  // namespace
