// The last pass over a text's IPA: construct-state pairs, pause marks,
// script g and ʒ.
#include <gtest/gtest.h>

#include <string>

#include "Dictionaries.h"
#include "IpaFinishing.h"

using marknet::finishIpa;

namespace {

struct Case {
    std::string input;
    std::string expected;
};

// A text that is not blank gets a pause mark at each end. One that is already there is not
// doubled, so "_" stays "_", but "?!" gives two.
TEST(IpaFinishing, PauseMarksAndLetters) {
    // The pairs are process-wide and would change these rows if another test had left some.
    mkn::smichutPairs.clear();
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"\u0283alom.", "_ \u0283alom _"},
        {"a,b", "_ a _ b _"},
        {"gadol", "_ \u0261adol _"},
        {"Zurnal", "_ \u0292urnal _"},
        {"baet", "_ bat _"},
        {"_ ken", "_ ken _"},
        {"_", "_"},
        {"ma?!", "_ ma _ _"},
        {"a  b\t", "_ a b _"},
        {"\tken ,lo", "_ ken _ lo _"},
    };
    for (const auto& c : cases) EXPECT_EQ(finishIpa(c.input), c.expected) << c.input;
}

TEST(IpaFinishing, ConstructStatePairsApplyInOrderBeforeTheVowelRule) {
    // Each pair works on the result of those before it: x becomes y and then z. The "ae" that the
    // first pair brings in is shortened to "a" afterwards, so "baet" ends as "bat".
    mkn::smichutPairs = {{"bet sefer", "baet sefer"}, {"x", "y"}, {"y", "z"}};
    const Case cases[] = {
        {"bet sefer", "_ bat sefer _"},
        {"x", "_ z _"},
        {"bet", "_ bet _"},
    };
    for (const auto& c : cases) EXPECT_EQ(finishIpa(c.input), c.expected) << c.input;
    mkn::smichutPairs.clear();
}

}  // namespace
