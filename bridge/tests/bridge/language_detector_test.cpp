// Language detection from Unicode ranges, and the markup filter that runs
// before it in every speak call.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "language_detector.h"
#include "markup_filter.h"

namespace {

struct DetectCase {
    const char* name;
    std::u16string text;
    // Language code such as "en", or an empty string when no language gathers enough characters.
    const char* expected;
};

TEST(LanguageDetector, TableOfTexts) {
    // N counts the characters left after outer blanks are trimmed and inner runs collapsed; a
    // language needs T = min(N, N/2+2) of them. "Hello world" has N=11 and T=7, and its ten
    // letters suffice. Six Cyrillic letters, a blank and five Latin ones give N=12 and T=8, so
    // neither wins. Trimming matters for "  ab  ": with one blank kept at each end, N and T would
    // be 4 and two letters too few.
    const DetectCase cases[] = {
        {"empty", u"", ""},
        {"blanks only", u"     ", ""},
        {"two Latin letters", u"Hi", "en"},
        {"letter and digit: N=2 needs both", u"A1", ""},
        {"one letter", u"x", "en"},
        {"two five-letter words", u"Hello world", "en"},
        {"Cyrillic with comma and blank", u"\u043F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440", "ru"},
        {"Cyrillic 6 vs Latin 5 of 12: nobody reaches 8",
         u"\u043F\u0440\u0438\u0432\u0435\u0442 hello", ""},
        {"U+0401 is outside the Russian ranges", u"\u0401\u0436", ""},
        {"U+0451 is outside the Russian ranges", u"\u0451\u0436", ""},
        {"Arabic main block", u"\u0645\u0631\u062D\u0628\u0627", "ar"},
        {"Arabic presentation forms incl. BOM", u"\uFE8D\uFEFF", "ar"},
        {"Arabic supplementary-plane range (surrogate pair)", u"\U0001EE00\U0001EE01", "ar"},
        {"Hebrew with niqqud and sheqel sign", u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD \u20AA", "he"},
        {"Hebrew presentation forms from FB1D are outside", u"\uFB1D\uFB1F", ""},
        {"Latin ligature FB00 counts for Hebrew", u"\uFB00\uFB01", "he"},
        {"LRE mark U+202A counts for Hebrew", u"\u202A\u05D0", "he"},
        {"double blanks collapse: a  b is N=3, T=3, blank never counts", u"a  b", ""},
        {"trailing and leading blanks are trimmed", u"  ab  ", "en"},
        {"accented Latin does not count", u"\u00E9\u00E8", ""},
        {"threshold N=5 -> T=4", u"abc1!", ""},
        {"threshold N=5 -> T=4 met", u"abcd!", "en"},
        {"four Latin and four Cyrillic of eight: nobody reaches six", u"abcd\u0430\u0431\u0432\u0433", ""},
        {"lone surrogate becomes U+FFFD and counts in N", u"ab\xD800", ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const DetectCase& c : cases) {
        EXPECT_EQ(language_detector::detectLanguage(c.text), c.expected) << c.name;
    }
}

TEST(LanguageDetector, ThresholdIsMinOfNAndHalfPlusTwo) {
    // N Latin letters followed by k digits: "en" exactly when letters >= min(N, N/2+2).
    for (int n = 1; n <= 12; ++n) {
        // Integer division makes both terms equal at N=3 and N=4. Up to N=4 every character must
        // match; from N=5 on some may differ. For N=7 the threshold is 5, so "aaaaa77" is English
        // and "aaaa777" is nothing.
        const int threshold = std::min(n, n / 2 + 2);
        for (int letters = 0; letters <= n; ++letters) {
            // The digits raise N but count for no language, so the letters alone must reach the
            // threshold.
            std::u16string text(static_cast<size_t>(letters), u'a');
            text.append(static_cast<size_t>(n - letters), u'7');
            const std::string expected = letters >= threshold && letters > 0 ? "en" : "";
            EXPECT_EQ(language_detector::detectLanguage(text), expected) << "N=" << n << " letters=" << letters;
        }
    }
}

TEST(LanguageDetector, Utf8DecodingIsStrictAndDropsACutEnd) {
    // Sequences of one, two and four bytes become one code point each.
    EXPECT_EQ(language_detector::utf8_to_utf32("a\xD7\xA9\xF0\x9E\xB8\x80"), U"a\u05E9\U0001EE00");
    // F0 announces four bytes but the text ends after three, so the incomplete character is
    // dropped without an error.
    EXPECT_EQ(language_detector::utf8_to_utf32("ab\xF0\x9E\xB8"), U"ab");
    // The message is checked as well as the type, which EXPECT_THROW alone would not do.
    try {
        // All three bytes are present, so this is malformed input and not a cut end: it would
        // decode to U+D800.
        language_detector::utf8_to_utf32("\xED\xA0\x80");  // a surrogate
        ADD_FAILURE() << "no error";
    } catch (const std::range_error& e) {
        EXPECT_STREQ(e.what(), "wstring_convert::from_bytes");
    }
}

TEST(LanguageDetector, Utf8FormRejectsMalformedInput) {
    // C0 80 is an overlong form of U+0000. It throws although valid Latin letters follow, so bad
    // bytes are not skipped.
    EXPECT_THROW(language_detector::detectLanguage(std::string("\xC0\x80 ab")), std::range_error);
    // A sequence cut by the end of the text is dropped: "ab" + first byte of a two-byte letter.
    EXPECT_EQ(language_detector::detectLanguage(std::string("ab\xD0")), "en");
}

TEST(LanguageDetector, TableHoldsTheFourLanguagesInOrder) {
    // Stops the test on a wrong size, since the lines below index up to 3.
    ASSERT_EQ(language_detector::langs.size(), 4u);
    EXPECT_EQ(language_detector::langs[0].code, "en");
    EXPECT_EQ(language_detector::langs[1].code, "ru");
    EXPECT_EQ(language_detector::langs[2].code, "ar");
    EXPECT_EQ(language_detector::langs[3].code, "he");
    EXPECT_EQ(language_detector::langs[2].ranges.size(), 9u);
    EXPECT_EQ(language_detector::langs[3].ranges.size(), 4u);
}

struct FilterCase {
    const char* name;
    std::u16string text;
    // As long as the input: a matched tag turns into as many blanks as it had UTF-16 units.
    std::u16string expected;
};

TEST(MarkupFilter, BlanksBookmarksAndClosingPitchKeepingPositions) {
    // A one-digit bookmark is 20 units, and each further digit or blank before "/>" adds one.
    // Hence 200000 digits give 200019 blanks, and one digit with 200000 blanks gives 200020.
    const FilterCase cases[] = {
        {"bookmark without blank (21 units)", u"A<bookmark mark=\"12\"/>B", u"A" + std::u16string(21, u' ') + u"B"},
        {"capitals and blanks before />", u"<BOOKMARK MARK=\"7\"  />x", std::u16string(22, u' ') + u"x"},
        {"white space tab before />", u"<bookmark mark=\"3\"\t/>", std::u16string(21, u' ')},
        {"non-numeric mark stays", u"<bookmark mark=\"x\"/>", u"<bookmark mark=\"x\"/>"},
        {"closing pitch in capitals", u"hi</PITCH>.", u"hi" + std::u16string(8, u' ') + u"."},
        {"opening pitch stays", u"<pitch middle=\"5\">hi", u"<pitch middle=\"5\">hi"},
        {"two blanks between bookmark and mark do not match", u"<bookmark  mark=\"1\"/>",
         u"<bookmark  mark=\"1\"/>"},
        {"several tags", u"a</pitch>b<bookmark mark=\"1\"/>c",
         u"a" + std::u16string(8, u' ') + u"b" + std::u16string(20, u' ') + u"c"},
        {"surrogate pairs keep their units", u"\U0001F600</pitch>\U0001F600",
         u"\U0001F600" + std::u16string(8, u' ') + u"\U0001F600"},
        {"non-ASCII digits are no digits", u"<bookmark mark=\"\u0661\"/>", u"<bookmark mark=\"\u0661\"/>"},
        {"empty", u"", u""},
        // Long runs inside a tag once overflowed the stack of the matcher.
        {"bookmark with 200000 digits", u"<bookmark mark=\"" + std::u16string(200000, u'1') + u"\"/>x",
         std::u16string(200019, u' ') + u"x"},
        {"bookmark with 200000 blanks before />", u"<bookmark mark=\"1\"" + std::u16string(200000, u' ') + u"/>",
         std::u16string(200020, u' ')},
        {"unfinished bookmark with 200000 digits stays", u"<bookmark mark=\"" + std::u16string(200000, u'1'),
         u"<bookmark mark=\"" + std::u16string(200000, u'1')},
    };
    for (const FilterCase& c : cases) {
        const std::u16string out = voxbridge::filterMarkup(c.text);
        // Word positions are reported in the caller's text, so a changed length would shift every
        // word after the tag.
        EXPECT_EQ(out.size(), c.text.size()) << c.name;
        // Compared as a plain condition, a failure shows the row's name and not the two texts,
        // which can exceed 200000 units.
        EXPECT_TRUE(out == c.expected) << c.name;
    }
}

}  // namespace
