// The phonetization pipeline's steps around the model: vocabulary files,
// character splitting, input encoding, output decoding, Quebec affrication.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Pipeline.h"

using namespace spellnet;

namespace {

Vocabulary vocab(const std::string& file)
{
    std::istringstream lines(file);
    return vocabularyFromLines(lines);
}

}  // namespace

TEST(SpellnetPipeline, VocabularyFileRules)
{
    EXPECT_EQ(vocab("").tokens, (std::vector<std::string>{"<s>", "<pad>", "</s>", "<unk>"}));
    // Token before the last space, CR ignored, lines without a space skipped,
    // an empty token kept, a special token in the file keeps its first id.
    const Vocabulary v = vocab("a b 12\nnospace\n 7\r\nx 3\r\n\n<unk> 1\nx 9\n");
    EXPECT_EQ(v.tokens, (std::vector<std::string>{"<s>", "<pad>", "</s>", "<unk>", "a b", "", "x", "<unk>", "x"}));
    EXPECT_EQ(v.index.at("a b"), 4);
    EXPECT_EQ(v.index.at(""), 5);
    EXPECT_EQ(v.index.at("x"), 6);
    EXPECT_EQ(v.index.at("<unk>"), 3);
}

TEST(SpellnetPipeline, SplitEncodeDecode)
{
    EXPECT_EQ(splitUtf8Characters("a\xC3\xA9\x80" "b\xE2\x82"), (std::vector<std::string>{"a", "\xC3\xA9", "b"}));
    const Vocabulary in = vocab("_ 1\na 1\n\xC3\xA9 1\n");
    // Blanks never reach the model; unknown characters are <unk>; </s> ends.
    EXPECT_EQ(encodeInput("_ a\t\xC3\xA9\xC2\xA0z _", in), (std::vector<int64_t>{4, 5, 6, 3, 4, 2}));
    EXPECT_EQ(encodeInput("_ a  a _", in), encodeInput("_ aa _", in));

    const Vocabulary out = vocab("| 1\nb 1\no\xCC\x83 1\n");
    struct Case {
        std::vector<int64_t> ids;
        std::string ipa;
    };
    const Case cases[] = {
        {{4, 5, 6, 4}, "bo\xCC\x83"},
        {{0, 1, 2, 3, -7, 99, 5}, "b"},
        {{5, 4, 4, 5}, "b  b"},
        {{4, 4}, ""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeOutput(c.ids, out), c.ipa);
}

TEST(SpellnetPipeline, QuebecAffrication)
{
    struct Case {
        const char* ipa;
        const char* expected;
    };
    const Case cases[] = {{"tipik", "tsipik"}, {"dy", "dzy"}, {"tj", "tsj"}, {"ta", "ta"}, {"du", "du"},
                          {"Ti", "Ti"},       {"tidi", "tsidzi"}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(applyQuebecAffrication(c.ipa), c.expected) << c.ipa;
}
