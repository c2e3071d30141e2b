// The stand-in liblexon keeps the interface's contract: registration, name
// normalisation, enabling, error codes and malloc'd results.
#include <gtest/gtest.h>

#include <string>

#include "lexon.h"

namespace {

std::string phoneticize(const char* text, const char* language, int& err) {
  // Reset first so that a code left over from an earlier call cannot satisfy the next check.
  err = -1;
  char* result = lexon_PhoneticizeUTF8(text, language, &err);
  // The marker keeps a null result distinct from an empty string, and copying allows the library's
  // buffer to be freed at once.
  std::string copy = result ? result : "<null>";
  lexon_Free(result);
  return copy;
}

// Has to run before any other test in the process initialises the library: registered names are
// never removed, so the first checks hold only in a fresh process.
TEST(LexonStandIn, LanguagesMustBeRegisteredAndEnabled) {
  int err = 0;
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);  // before any initialisation
  EXPECT_FALSE(lexon_IsLanguageSupported("en_us"));

  lexon_InitOptions options{};
  lexon_InitializeOptions(&options);
  options.dataPath = "resources.dat";
  lexon_InitializeEx(&options);
  EXPECT_TRUE(lexon_IsLanguageSupported(" EN-US "));
  EXPECT_TRUE(lexon_IsLanguageSupported("he_il_ipa"));
  EXPECT_FALSE(lexon_IsLanguageSupported("en"));
  EXPECT_FALSE(lexon_IsLanguageSupported(nullptr));
  // Initialising with loadAllLanguages at 0 registers the names but loads none.
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);

  lexon_EnableLanguage("en-US");
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "h ə l ˈoʊ _ w ˈɝ l d .");
  EXPECT_EQ(err, LEXON_OK);
  EXPECT_EQ(phoneticize(" Big cat! ", "EN_US", err), "b i g _ c a t");  // spelled out: not in the table
  EXPECT_EQ(phoneticize(nullptr, "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_FAILED);
  // 0xFF cannot begin a UTF-8 sequence, so spelling the text out throws and the call reports
  // failure.
  EXPECT_EQ(phoneticize("bad \xFF text", "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_FAILED);

  const char16_t utf16[] = u"Hello world.";
  char* fromUtf16 = lexon_PhoneticizeUTF16(utf16, "en_us", &err);
  ASSERT_NE(fromUtf16, nullptr);
  EXPECT_STREQ(fromUtf16, "h ə l ˈoʊ _ w ˈɝ l d .");
  lexon_Free(fromUtf16);
  // A lone surrogate becomes U+FFFD; a pair is one character; also at the very end.
  const char16_t mixed[] = {u'A', 0xD800, u'b', 0xD83D, 0xDE00, 0xDBFF, 0};
  char* normalised = lexon_NormalizeUTF16(mixed, "en_us", &err);
  ASSERT_NE(normalised, nullptr);
  // 0xD800 is followed by a plain b and 0xDBFF by the terminator, so each becomes EF BF BD, while
  // D83D DE00 joins into U+1F600, F0 9F 98 80. The literal is split before the b because b is a
  // hex digit and would extend the escape.
  EXPECT_STREQ(normalised, "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(err, LEXON_OK);
  lexon_Free(normalised);
  // The language is loaded at this point, so the null text itself is what causes the error.
  EXPECT_EQ(lexon_NormalizeUTF16(nullptr, "en_us", &err), nullptr);
  EXPECT_EQ(err, LEXON_ERR_FAILED);

  lexon_ProcessOptions processOptions{"en_us"};
  lexon_ProcessOutput* output = lexon_ProcessUTF8("Hello world.", &processOptions, &err);
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output->phonemes, "h ə l ˈoʊ _ w ˈɝ l d .");
  ASSERT_EQ(output->debugCount, 4);
  EXPECT_STREQ(output->debug[0].name, "ep_original");
  EXPECT_STREQ(output->debug[3].name, "ep_postprocessed");
  lexon_FreeOutput(output);

  lexon_Finalize();
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);
  lexon_EnableLanguage("en_us");  // usable again without a new initialisation
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "h ə l ˈoʊ _ w ˈɝ l d .");
  lexon_Free(nullptr);
}

TEST(LexonStandIn, BrokenResourcesLeaveLanguagesUnloaded) {
  lexon_InitOptions options{1, "/nowhere/standin-broken.dat"};
  // Needed because initialising does not unload anything: en_us, left enabled by the previous
  // test, would otherwise still answer despite the broken path.
  lexon_Finalize();
  lexon_InitializeEx(&options);
  int err = 0;
  EXPECT_EQ(phoneticize("Hello world.", "en_us", err), "<null>");
  EXPECT_EQ(err, LEXON_ERR_NOT_LOADED);
}

}  // namespace
