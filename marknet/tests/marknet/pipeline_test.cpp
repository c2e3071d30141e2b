// One text through the phonetizer with a scripted fixture model: which path
// a text takes (whole text, aligned words, fall-back), how dictionary IPA is
// put in place of the model's words, and the finishing pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Dictionaries.h"
#include "IpaFinishing.h"
#include "NativeDiacritizer.h"
#include "PhonetizerFixtures.h"
#include "Pipeline.h"
#include "PointedNumberWords.h"
#include "hebrew_letters.h"

using namespace hebrew;
using marknet::parseOverrideMarkup;
using marknettest::kModelPath, marknettest::kTokenizerPath, marknettest::SHALOM, marknettest::SHALOM_IPA;
using marknettest::tokenizerJson;

namespace {

// The model's calls during one phonetization, by sequence length.
std::vector<size_t> inferenceLengths(const std::string& log) {
    std::vector<size_t> lengths;
    const std::string marker = "running inference (seq_len=";
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        lengths.push_back(std::stoul(log.substr(at + marker.size())));
    return lengths;
}

size_t lengthOf(const std::string& text) { return mkn::diacritizer.tokenizer.encode(text).ids.size(); }

class Pipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static marknettest::TempFolder tmp;
        // Every Hebrew letter gets id 58: no point, a shin dot, no mark.
        static auto archive = marknettest::openArchive(
            tmp, "res", marknettest::Form::Zip,
            {{kModelPath, torchscriptfixtures::bytes("marknet_pointer")}, {kTokenizerPath, tokenizerJson(58)}});
        mkn::ResourceFileRef model(archive->root, kModelPath);
        mkn::ResourceFileRef tokenizer(archive->root, kTokenizerPath);
        testing::internal::CaptureStderr();
        const bool loaded = mkn::loadDiacritizer(model, tokenizer);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << log;
    }

    std::string run(const std::string& text, std::vector<size_t>* calls = nullptr) {
        testing::internal::CaptureStderr();
        std::string out = marknet::phoneticizeHebrew(text, acronyms, overrides, english);
        const std::string log = testing::internal::GetCapturedStderr();
        if (calls) *calls = inferenceLengths(log);
        return out;
    }

    mkn::WordDictionary acronyms, overrides{{SHALOM, SHALOM_IPA}}, english;
};

TEST_F(Pipeline, TextThatNormalisesToNothingIsEmpty) {
    mkn::smichutPairs = {{"", "x"}};
    for (const std::string& text : {std::string(), std::string("   "), std::string("\t\n")}) {
        std::vector<size_t> calls;
        EXPECT_EQ(run(text, &calls), "") << text;
        EXPECT_TRUE(calls.empty());
    }
    mkn::smichutPairs.clear();
}

TEST_F(Pipeline, TwoDigitNumberTakesTheWholeTextPath) {
    // The markup goes into the model with its sentence; nothing is a
    // dictionary hit in the second text, which takes the same path.
    std::vector<size_t> calls;
    const std::string out = run(SHALOM + " 12", &calls);
    EXPECT_EQ(calls, std::vector<size_t>{lengthOf("[" + SHALOM + "](/" + SHALOM_IPA + "/) 12")});
    EXPECT_EQ(out.rfind("_ " + SHALOM_IPA + " ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), " _");
    // "12" is read as two number words
    EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 4) << out;

    const std::string alone = run("12", &calls);
    EXPECT_EQ(calls, std::vector<size_t>{lengthOf("12")});
    EXPECT_EQ(std::count(alone.begin(), alone.end(), ' '), 3) << alone;
    EXPECT_EQ(out, "_ " + SHALOM_IPA + alone.substr(1));
}

TEST_F(Pipeline, SingleDigitTakesTheAlignedPath) {
    std::vector<size_t> calls;
    const std::string out = run(SHALOM + " 5", &calls);
    // the model sees the word itself, not its markup
    EXPECT_EQ(calls, std::vector<size_t>{lengthOf(SHALOM + " 5")});
    const std::string five = run("5");
    ASSERT_EQ(five.rfind("_ ", 0), 0u);
    EXPECT_EQ(out, "_ " + SHALOM_IPA + five.substr(1));
}

TEST_F(Pipeline, WordCountChangeFallsBackToTheWholeText) {
    // A negative digit is read as two words. It once took the aligned path
    // first and fell back when the words did not line up; a token with a
    // digit that is more than a lone digit now takes the whole-text path at
    // once (a dropped word could make up the count), with the same result.
    std::vector<size_t> calls;
    const std::string out = run(SHALOM + " -5", &calls);
    EXPECT_EQ(calls, (std::vector<size_t>{lengthOf("[" + SHALOM + "](/" + SHALOM_IPA + "/) -5")}));
    // A word that the conversion drops (a capital is no IPA as written) still
    // takes the aligned path first and falls back.
    std::vector<size_t> letterCalls;
    const std::string letter = run(SHALOM + " C", &letterCalls);
    const std::string c = "[C](/" + marknet::englishLetterName('C') + "/)";
    EXPECT_EQ(letterCalls, (std::vector<size_t>{lengthOf(SHALOM + " C"),
                                                lengthOf("[" + SHALOM + "](/" + SHALOM_IPA + "/) " + c)}));
    EXPECT_EQ(letter, "_ " + SHALOM_IPA + " " + marknet::englishLetterName('C') + " _");
    const std::string minusFive = run("-5");
    EXPECT_EQ(std::count(minusFive.begin(), minusFive.end(), ' '), 3) << minusFive;
    EXPECT_EQ(out, "_ " + SHALOM_IPA + minusFive.substr(1));
}

TEST_F(Pipeline, OverrideMarkupReplacesTheModelsWord) {
    const std::string bet = run(BET);
    ASSERT_EQ(bet.rfind("_ ", 0), 0u);
    const std::string betIpa = bet.substr(2, bet.size() - 4);
    ASSERT_FALSE(betIpa.empty());
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {SHALOM, "_ " + SHALOM_IPA + " _"},
        {BET + " " + SHALOM + " " + BET, "_ " + betIpa + " " + SHALOM_IPA + " " + betIpa + " _"},
        // a prefix letter with a dash, an acronym
        {BET + " FBI", "_ " + betIpa + " " + marknet::englishLetterName('F') + " " + marknet::englishLetterName('B') +
                              " " + marknet::englishLetterName('I') + " _"},
        {BET + "-", "_ be _"},
        {SHALOM + ".", "_ " + SHALOM_IPA + " _"},
        {SHALOM + ", " + SHALOM, "_ " + SHALOM_IPA + " _ " + SHALOM_IPA + " _"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.text), c.expected) << c.text;
}

TEST_F(Pipeline, EmptyOverrideIpaLeavesAnEmptyWord) {
    overrides[SHALOM] = "";
    const std::string bet = run(BET);
    const std::string betIpa = bet.substr(2, bet.size() - 4);
    // the two spaces around the empty word become one in the finishing pass
    EXPECT_EQ(run(BET + " " + SHALOM + " " + BET), "_ " + betIpa + " " + betIpa + " _");
    EXPECT_EQ(run(SHALOM), "");
}

TEST(OverrideMarkup, Parse) {
    struct Case {
        std::string word;
        bool ok;
        std::string ipa;
    };
    const Case cases[] = {
        {"[a](/b/)", true, "b"},
        {"[a](//)", true, ""},
        {"[](//)", true, ""},
        {"[a](/b/)c/)", false, ""},
        // the first "/)" after the IPA's start must end the word
        {"[a](/b/)/)", false, ""},
        {"[a](/b", false, ""},
        {"a](/b/)", false, ""},
        {"[a(/b/)", false, ""},
        {"[](/)", false, ""},
        {"[a](/b/)](/c/)", false, ""},
        {"[a](/b](/c/)", true, "b](/c"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string ipa = "untouched";
        EXPECT_EQ(parseOverrideMarkup(c.word, ipa), c.ok) << c.word;
        EXPECT_EQ(ipa, c.ok ? c.ipa : "untouched") << c.word;
    }
}

}  // namespace
