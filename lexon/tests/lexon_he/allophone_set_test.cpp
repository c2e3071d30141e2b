// The allophone set read from XML: classes, sonority and the file's rules.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "G2P/CAllophoneSet.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using he_fixtures::view;

namespace {

// Builds a set only to see whether the constructor throws, and turns the outcome into a string so
// that one table can hold accepted and refused documents alike. An exception that does not derive
// from std::exception is not caught here and fails the test.
std::string errorOf(const std::string& xml) {
  try {
    CAllophoneSet set{view(xml)};
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(AllophoneSet, ReadsClassesFeaturesAndSonority) {
  const std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- phones -->\n"
      "<allophones name=\"hebrew\" features=\"  vlng ctype  \">\n"
      "  <silence ph=\"_\"/>\n"
      "  <vowel ph=\"a\" vlng=\"s\"/> <vowel ph=\"i\" vlng=\"l\"/> <vowel ph=\"e\" vlng=\"a\"/>\n"
      "  <vowel ph=\"o\" vlng=\"x\"/> <vowel ph=\"u\"/> <vowel ph=\"aa\" vlng=\"ld\"/>\n"
      "  <consonant ph=\"t\" ctype=\"s\"/> <consonant ph=\"s\" ctype=\"f\"/> <consonant ph=\"N\" ctype=\"n\"/>\n"
      "  <consonant ph=\"h\"/> <consonant ph=\"lr\" ctype=\"nr\"/>\n"
      "  <tone ph=\"H\"/> <stress ph=\"skipped\"/> text is skipped\n"
      "  <vowel ph=\"&amp;\" vlng=\"s\"><vowel ph=\"nested\"/></vowel>\n"
      "</allophones>";
  const CAllophoneSet set{view(xml)};
  EXPECT_EQ(set.GetName(), "hebrew");
  EXPECT_EQ(set.GetSilenceSymbol(), "_");
  // The longest symbols are "aa" and "lr". Had "skipped" or "nested" been taken in, this would be
  // 7 or 6, and "&amp;" counts as the single character it stands for.
  EXPECT_EQ(set.GetMaximumSymbolLength(), 2u);

  struct Case {
    std::string symbol;
    bool vowel, pause;
    int sonority;
  };
  // Among these vowels the value "a" gives 4, "s" and "x" give 5, and "l", "ld" and the empty
  // value give 6. Among the consonants "s" gives 1, "f" gives 2, and "n", "nr" and the empty value
  // give 3.
  const Case cases[] = {
      {"_", false, true, 3},  // declared "ctype", absent: the empty value counts as sonorant
      {"a", true, false, 5},  {"i", true, false, 6},  {"e", true, false, 4},   {"o", true, false, 5},
      {"u", true, false, 6},  // declared "vlng", absent: the empty value
      {"aa", true, false, 6}, {"t", false, false, 1}, {"s", false, false, 2}, {"N", false, false, 3},
      {"h", false, false, 3}, {"lr", false, false, 3}, {"H", false, false, 3}, {"&", true, false, 5},
  };
  for (const Case& c : cases) {
    const CAllophone* allophone = set.GetAllophone(c.symbol);
    ASSERT_NE(allophone, nullptr) << c.symbol;
    EXPECT_EQ(allophone->IsVowel(), c.vowel) << c.symbol;
    EXPECT_EQ(allophone->IsPause(), c.pause) << c.symbol;
    EXPECT_EQ(allophone->Sonority(), c.sonority) << c.symbol;
  }
  EXPECT_EQ(set.GetAllophone("H")->GetFeature("isTone"), "+");
  EXPECT_EQ(set.GetAllophone("a1"), nullptr);
  EXPECT_EQ(set.GetAllophone("skipped"), nullptr);
  EXPECT_EQ(set.GetAllophone("nested"), nullptr);
  // One entry for each of the 14 allophones, sorted with duplicates kept, behind a leading "0".
  // Eight of them carry no "vlng" and leave an empty string; the "s" appears twice because both
  // "a" and "&" have it.
  EXPECT_EQ(set.GetFeatureValues().at("vlng"),
            (std::vector<std::string>{"0", "", "", "", "", "", "", "", "", "a", "l", "ld", "s", "s", "x"}));
}

TEST(AllophoneSet, SonorityWithoutDeclaredFeatures) {
  // The root has no "features" attribute. With "vlng" declared this "a" would score 4, and with
  // "ctype" declared this "n" would score 3, as in the test above.
  const CAllophoneSet set{view("<s><silence ph='_'/><vowel ph='a' vlng='a'/><consonant ph='n' ctype='n'/></s>")};
  EXPECT_EQ(set.GetAllophone("a")->Sonority(), 5);  // "vlng" not declared: not read
  EXPECT_EQ(set.GetAllophone("n")->Sonority(), 1);  // nor "ctype"
  EXPECT_FALSE(set.GetAllophone("n")->IsSonorant());
}

TEST(AllophoneSet, RefusesBrokenSets) {
  struct Case {
    std::string xml;
    std::string message;
  };
  // A silence symbol alone makes a valid set. The last row passes its length, 27, so that the zero
  // byte and the "<x" behind it reach the parser, which has to stop at the zero byte.
  const Case cases[] = {
      {"<s><silence ph='_'/></s>", "no error"},
      {"<s><tone ph='H'/></s>", "The file does not contain a silence symbol"},
      {"<s><vowel ph='a'/></s>", "The file does not contain a silence symbol"},
      {"<s><silence ph='_'/><silence ph='#'/></s>", "The file contains more than one silence symbol"},
      {"<s><silence ph='_'/><vowel ph='a'/><consonant ph='a'/></s>", "Duplicate allophone definition"},
      {"<s><silence ph='_'/><vowel ph=''/></s>", "Element must have a 'ph' attribute"},
      {"<s><silence ph='_'/><vowel/></s>", "Element must have a 'ph' attribute"},
      {"<s><silence ph='_'/><other/></s>", "no error"},
      // A document without any element has no root to read.
      {"", "The allophone set has no root element"},
      {"<?xml version='1.0'?><!-- only a comment -->", "The allophone set has no root element"},
      {std::string("<s><silence ph='_'/></s>\0<x", 27), "no error"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.xml), c.message) << c.xml;
  // rapidxml's own parse errors pass through.
  EXPECT_NE(errorOf("<s><silence ph='_'></s>"), "no error");
  // Here the zero byte comes before the closing tag, so the root is still open where the text
  // ends.
  EXPECT_NE(errorOf(std::string("<s>\0</s>", 8)), "no error");
}
