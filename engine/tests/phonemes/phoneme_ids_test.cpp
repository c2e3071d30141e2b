// Piper-convention phoneme ids: the built-in table and the framing of a sentence.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "phonemes/PhonemeIds.h"

namespace {

using piper::PhonemeIdConfig;
using Ids = std::vector<long long>;
using Missing = std::map<char32_t, unsigned long long>;

// The whole table, code points in id order (the n-th has the id n).
const char32_t kCodePointsInIdOrder[] = {
    0x005F, 0x005E, 0x0024, 0x0020, 0x0021, 0x0027, 0x0028, 0x0029, 0x002C, 0x002D,
    0x002E, 0x003A, 0x003B, 0x003F, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071,
    0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x00E6,
    0x00E7, 0x00F0, 0x00F8, 0x0127, 0x014B, 0x0153, 0x01C0, 0x01C1, 0x01C2, 0x01C3,
    0x0250, 0x0251, 0x0252, 0x0253, 0x0254, 0x0255, 0x0256, 0x0257, 0x0258, 0x0259,
    0x025A, 0x025B, 0x025C, 0x025E, 0x025F, 0x0260, 0x0261, 0x0262, 0x0263, 0x0264,
    0x0265, 0x0266, 0x0267, 0x0268, 0x026A, 0x026B, 0x026C, 0x026D, 0x026E, 0x026F,
    0x0270, 0x0271, 0x0272, 0x0273, 0x0274, 0x0275, 0x0276, 0x0278, 0x0279, 0x027A,
    0x027B, 0x027D, 0x027E, 0x0280, 0x0281, 0x0282, 0x0283, 0x0284, 0x0288, 0x0289,
    0x028A, 0x028B, 0x028C, 0x028D, 0x028E, 0x028F, 0x0290, 0x0291, 0x0292, 0x0294,
    0x0295, 0x0298, 0x0299, 0x029B, 0x029C, 0x029D, 0x029F, 0x02A1, 0x02A2, 0x02B2,
    0x02C8, 0x02CC, 0x02D0, 0x02D1, 0x02DE, 0x03B2, 0x03B8, 0x03C7, 0x1D7B, 0x2C71,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x0327, 0x0303, 0x032A, 0x032F, 0x0329, 0x02B0, 0x02E4, 0x03B5, 0x2193, 0x0023,
    0x0022, 0x2191, 0x033A, 0x033B, 0x0067, 0x02A6, 0x0058, 0x031D, 0x030A,
};

TEST(PhonemeIds, BuiltInTableIsExactlyThePinnedTable) {
  ASSERT_EQ(sizeof(kCodePointsInIdOrder) / sizeof(kCodePointsInIdOrder[0]), 159u);
  // Equal sizes together with the lookups below rule out extra entries in the built-in map. A code
  // point listed twice in the array would fail as well, because it would be expected to have two
  // different ids.
  ASSERT_EQ(piper::DEFAULT_PHONEME_ID_MAP.size(), 159u);
  long long id = 0;
  for (char32_t codePoint : kCodePointsInIdOrder) {
    auto found = piper::DEFAULT_PHONEME_ID_MAP.find(codePoint);
    // Has to be fatal, because found is dereferenced on the next line. The code point is printed
    // in hex, the form used in the array.
    ASSERT_NE(found, piper::DEFAULT_PHONEME_ID_MAP.end()) << std::hex << static_cast<unsigned>(codePoint);
    // The map holds a list of ids per code point, and here each list must contain exactly one.
    EXPECT_EQ(found->second, Ids{id}) << std::hex << static_cast<unsigned>(codePoint);
    ++id;
  }
}

TEST(PhonemeIds, SentencesAreFramedPaddedAndUnknownPhonemesSkipped) {
  struct Case {
    const char* name;
    std::vector<char32_t> phonemes;
    // The frame is start 1 and pad 0 in front and end 2 behind, with a pad after each known
    // phoneme. So h, schwa and full stop (20, 59, 10) become 1,0, 20,0, 59,0, 10,0, 2.
    Ids expected;
    // Counts each skipped code point by occurrence: in a, U+0301, b, A, U+0301 the accent is
    // counted twice and A once, while a and b keep their ids 14 and 15.
    Missing expectedMissing;
  };
  const Case cases[] = {
      {"empty sentence", {}, {1, 0, 2}, {}},
      {"h schwa full stop", {U'h', U'ə', U'.'}, {1, 0, 20, 0, 59, 0, 10, 0, 2}, {}},
      {"latin g and script g", {U'g', U'ɡ'}, {1, 0, 154, 0, 66, 0, 2}, {}},
      {"space, X and a combining cedilla", {U' ', U'X', 0x0327}, {1, 0, 3, 0, 156, 0, 140, 0, 2}, {}},
      {"acute accent and capital A are skipped with their pads",
       {U'a', 0x0301, U'b', U'A', 0x0301},
       {1, 0, 14, 0, 15, 0, 2},
       {{0x0301, 2}, {U'A', 1}}},
  };
  for (const Case& c : cases) {
    PhonemeIdConfig config;
    // Both outputs must be fresh for each case, because phonemes_to_ids adds to what they already
    // hold.
    Ids ids;
    Missing missing;
    piper::phonemes_to_ids(c.phonemes, config, ids, missing);
    EXPECT_EQ(ids, c.expected) << c.name;
    EXPECT_EQ(missing, c.expectedMissing) << c.name;
  }
}

TEST(PhonemeIds, AppendsToIdsAndCountsAcrossSentences) {
  PhonemeIdConfig config;
  // The 99 must survive in front. The first sentence has only the unknown Q and shrinks to the
  // frame 1,0,2; the second adds 1,0,14,0,2, and Q reaches a count of 2 over both calls.
  Ids ids{99};
  Missing missing;
  piper::phonemes_to_ids({U'Q'}, config, ids, missing);
  piper::phonemes_to_ids({U'a', U'Q'}, config, ids, missing);
  EXPECT_EQ(ids, (Ids{99, 1, 0, 2, 1, 0, 14, 0, 2}));
  EXPECT_EQ(missing, (Missing{{U'Q', 2}}));
}

TEST(PhonemeIds, FramingSwitchesAreHonoured) {
  struct Case {
    // The switches work independently. Padding alone puts a 0 after each phoneme but none in
    // front, giving 14,0,15,0; start and end without padding give 1,14,15,2.
    bool padBetween, addStart, addEnd;
    Ids expected;
  };
  const Case cases[] = {
      {true, false, false, {14, 0, 15, 0}},
      {false, true, true, {1, 14, 15, 2}},
      {false, false, false, {14, 15}},
  };
  for (const Case& c : cases) {
    PhonemeIdConfig config;
    config.padBetween = c.padBetween;
    config.addStart = c.addStart;
    config.addEnd = c.addEnd;
    Ids ids;
    Missing missing;
    piper::phonemes_to_ids({U'a', U'b'}, config, ids, missing);
    EXPECT_EQ(ids, c.expected);
  }
}

TEST(PhonemeIds, OwnTableReplacesTheBuiltInOne) {
  PhonemeIdConfig config;
  // The frame and pad ids are looked up in this table as well, so it needs entries for _, ^ and $
  // besides the phonemes; here they yield 7, 8 and 9.
  config.idTable = std::make_shared<piper::PhonemeIdMap>(
      piper::PhonemeIdMap{{U'_', {7}}, {U'^', {8}}, {U'$', {9}}, {U'k', {40, 41}}});
  Ids ids;
  Missing missing;
  piper::phonemes_to_ids({U'k', U'a'}, config, ids, missing);  // a is only in the built-in table
  // A phoneme may map to several ids. They stay together and get a single pad: k gives 40,41 and
  // then 7.
  EXPECT_EQ(ids, (Ids{8, 7, 40, 41, 7, 9}));
  EXPECT_EQ(missing, (Missing{{U'a', 1}}));
}

TEST(PhonemeIds, MissingFramingPhonemeOrUnpaddedUnknownRaisesMapAt) {
  PhonemeIdConfig noPad;
  // The table has no _ entry while padding is on by default. The start id is therefore appended
  // first and the pad lookup fails after it, even for a sentence without phonemes.
  noPad.idTable = std::make_shared<piper::PhonemeIdMap>(piper::PhonemeIdMap{{U'^', {1}}, {U'$', {2}}});
  Ids ids;
  Missing missing;
  try {
    piper::phonemes_to_ids({}, noPad, ids, missing);
    FAIL() << "expected std::out_of_range";
  } catch (const std::out_of_range& e) {
    // This is the wording libstdc++ uses for a failed std::map::at, so the check depends on the
    // standard library as well as on the exception type.
    EXPECT_STREQ(e.what(), "map::at");
  }
  EXPECT_EQ(ids, Ids{1});  // what was appended before the failure stays

  PhonemeIdConfig unpadded;
  unpadded.padBetween = false;
  ids.clear();
  // Without padding an unknown phoneme is not skipped: U+0301 raises the exception and is not
  // counted, so missing stays empty. With padding on, the same code point would be skipped and
  // counted.
  EXPECT_THROW(piper::phonemes_to_ids({U'a', 0x0301}, unpadded, ids, missing), std::out_of_range);
  EXPECT_TRUE(missing.empty());
}

}  // namespace
