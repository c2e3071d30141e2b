// The phonetizer dictionaries: the line rules of each file, the log lines of
// loading them once per process, and the two lookups.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Dictionaries.h"
#include "ResourceFixtures.h"

using marknettest::Entries;
using marknettest::Form;
using mkn::ResourceFileRef;
using mkn::WordDictionary;
using Pairs = std::vector<std::pair<std::string, std::string>>;

namespace {

// The tables and the flag are process-wide, and loadDictionaries reads nothing while the flag is
// set. A test that loads must call this first, or it sees what an earlier test left.
void resetDictionaries() {
  mkn::acronymDict.clear();
  mkn::overrideDict.clear();
  mkn::englishIpaDict.clear();
  mkn::smichutPairs.clear();
  mkn::dictionariesLoaded = false;
}

// Reads one file with reader, from a zip holding it as "d.txt".
WordDictionary& readInto(WordDictionary& dict, bool (*reader)(ResourceFileRef&), const std::string& content,
                         Form form = Form::Zip) {
  // The reset empties every table, including the one an earlier call returned.
  resetDictionaries();
  marknettest::TempFolder tmp;
  auto archive = marknettest::openArchive(tmp, "res", form, {{"d.txt", content}});
  ResourceFileRef file(archive->root, "d.txt");
  EXPECT_TRUE(reader(file));
  // dict must be the table that reader fills. The result refers to that same process-wide table,
  // so a caller that needs it after another read has to copy it, as the tests below do.
  return dict;
}

const char* const kLines =
    "k1\tv1\n"               // two fields: the second
    "k2\tmid\tv2 \t\r\n"      // three fields: the third, its end trimmed
    "k3\tmid\t\n"            // a TAB at the very end: empty third field
    "\tnokey\n"              // empty key
    "no tab here\n"
    "\r\n"
    "\n"
    "k4\t\n"                 // empty value
    "k 5 \tspace\n"          // keys keep their spaces
    "k1\tv1b\n"              // a later line replaces
    "k6\ta\tb\tc";           // no line end at the end of the file

}  // namespace

TEST(Dictionaries, LineRulesOfEachFile) {
  const WordDictionary acronyms = readInto(mkn::acronymDict, mkn::readAcronyms, kLines);
  // The third field wins where there is one and runs to the end of the line, so k6 gives "b\tc".
  // Entries with an empty value, k3 and k4, are dropped.
  EXPECT_EQ(acronyms, (WordDictionary{{"k1", "v1b"}, {"k2", "v2"}, {"k 5 ", "space"}, {"k6", "b\tc"}}));

  const WordDictionary overrides = readInto(mkn::overrideDict, mkn::readOverrides, kLines);
  // Fields are chosen as for the acronyms, but empty values are kept: k3 and k4 stay as entries.
  EXPECT_EQ(overrides, (WordDictionary{{"k1", "v1b"}, {"k2", "v2"}, {"k3", ""}, {"k4", ""}, {"k 5 ", "space"},
                                       {"k6", "b\tc"}}));

  const WordDictionary english = readInto(mkn::englishIpaDict, mkn::readEnglishIpa, kLines);
  // The line is split at its first TAB only, so k2 keeps "mid\tv2". The value's end is trimmed,
  // which turns k3 into "mid"; k4 ends up empty and is dropped.
  EXPECT_EQ(english, (WordDictionary{{"k1", "v1b"}, {"k2", "mid\tv2"}, {"k3", "mid"}, {"k 5 ", "space"},
                                     {"k6", "a\tb\tc"}}));

  // The pair set here must be gone afterwards, as reading replaces the list. readInto is not used,
  // since its reset would clear that pair before the read.
  mkn::smichutPairs = {{"old", "pair"}};
  marknettest::TempFolder tmp;
  auto archive = marknettest::openArchive(tmp, "res", Form::Zip, {{"d.txt", kLines + std::string("\nk1\tv1\n")}});
  ResourceFileRef file(archive->root, "d.txt");
  EXPECT_TRUE(mkn::readSmichutPairs(file));
  // Pairs stay in file order and repeated keys are kept, so k1 appears three times. Only the line
  // end is cut from a value: k2 keeps its trailing space and TAB.
  EXPECT_EQ(mkn::smichutPairs, (Pairs{{"k1", "v1"}, {"k2", "mid\tv2 \t"}, {"k3", "mid\t"}, {"k 5 ", "space"},
                                      {"k1", "v1b"}, {"k6", "a\tb\tc"}, {"k1", "v1"}}));
}

TEST(Dictionaries, WindowsLineEndsReadTheSame) {
  std::string crlf;
  for (const char* p = kLines; *p; ++p) {
    // Line ends that already have a CR are left alone, so none is doubled. The test for the first
    // character keeps p[-1] from reading before the string.
    if (*p == '\n' && (p == kLines || p[-1] != '\r')) crlf += '\r';
    crlf += *p;
  }
  for (Form form : {Form::Folder, Form::Zip}) {
    // This has to be a copy, because the next readInto clears and refills the same table.
    const WordDictionary unix = readInto(mkn::overrideDict, mkn::readOverrides, kLines, form);
    EXPECT_EQ(readInto(mkn::overrideDict, mkn::readOverrides, crlf, form), unix) << marknettest::formName(form);
  }
}

// Once the first non-empty line has been looked at, a header-like line is an ordinary entry, as
// the last two cases show.
TEST(Dictionaries, OverrideHeaderIsTheFirstNonEmptyLineOnly) {
  struct Case {
    std::string content;
    WordDictionary expected;
  };
  const Case cases[] = {
      {"Hebrew\tIPA\nk\tv\n", {{"k", "v"}}},
      {"\r\n\nword\tOld_Phonemes\tNew\nk\tv\n", {{"k", "v"}}},
      {"k\tv\nHebrew\tIPA\n", {{"k", "v"}, {"Hebrew", "IPA"}}},
      // a first line without a TAB is still the line tested for a header
      {"Hebrew words\nHebrew\tIPA\n", {{"Hebrew", "IPA"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readInto(mkn::overrideDict, mkn::readOverrides, c.content), c.expected) << c.content;
}

// Missing pairs only cause a warning and the result stays true, while missing overrides make it
// false and suppress the summary line. The override count is 1 because the header line is not an
// entry.
TEST(Dictionaries, LoadsOncePerProcessWithItsLines) {
  const Entries all = {{"marknet_resources/acronyms2.txt", "a\tb\nc\td\n"},
                       {"marknet_resources/dict1_1.5_ipa.txt", "Hebrew\tIPA\nx\ty\n"},
                       {"marknet_resources/en_us_ipa_lex_dict.txt", "HELLO\thəloʊ\nWORLD\twɝld\nBYE\tbaɪ\n"},
                       {"marknet_resources/smichut_pairs.tsv", "p\tq\n"}};
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool result;
    std::string log;
  };
  const Case cases[] = {
      {"all", {"acronyms2.txt", "dict1_1.5_ipa.txt", "en_us_ipa_lex_dict.txt", "smichut_pairs.tsv"}, true,
       "Loaded dictionaries: 2 acronyms, 1 overrides, 3 English IPA\n"},
      {"no pairs", {"acronyms2.txt", "dict1_1.5_ipa.txt", "en_us_ipa_lex_dict.txt"}, true,
       "Warning: Could not load smichut_pairs.tsv\nLoaded dictionaries: 2 acronyms, 1 overrides, 3 English IPA\n"},
      {"no overrides", {"acronyms2.txt", "en_us_ipa_lex_dict.txt", "smichut_pairs.tsv"}, false,
       "Warning: Could not load dict1_1.5_ipa.txt\n"},
      {"none", {}, false,
       "Warning: Could not load acronyms2.txt\nWarning: Could not load dict1_1.5_ipa.txt\n"
       "Warning: Could not load en_us_ipa_lex_dict.txt\nWarning: Could not load smichut_pairs.tsv\n"},
  };
  for (Form form : {Form::Folder, Form::Zip, Form::Memory}) {
    for (const auto& c : cases) {
      resetDictionaries();
      // An unrelated file keeps the archive from being empty in the case that lists no
      // dictionaries.
      Entries entries = {{"other.txt", "x"}};
      for (const auto& f : c.files) entries["marknet_resources/" + f] = all.at("marknet_resources/" + f);
      marknettest::TempFolder tmp;
      auto archive = marknettest::openArchive(tmp, "res", form, entries);
      testing::internal::CaptureStderr();
      EXPECT_EQ(mkn::loadDictionaries(archive->root), c.result) << c.name;
      EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.name << " " << marknettest::formName(form);
      // The flag is set after a failed load too, so a failure is not retried: the second load
      // below returns true even where the first returned false.
      EXPECT_TRUE(mkn::dictionariesLoaded);

      // A second load reads nothing, whatever the root holds.
      auto other = marknettest::openArchive(tmp, "other", Form::Zip, all);
      testing::internal::CaptureStderr();
      EXPECT_TRUE(mkn::loadDictionaries(other->root));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      // Every case that has files includes the acronyms, hence 2. After the case without files the
      // count stays 0, although the second root holds all four.
      EXPECT_EQ(mkn::acronymDict.size(), c.files.empty() ? 0u : 2u);
    }
  }
  // The last case run has no files, so the pairs would be filled here only if the second load had
  // read its root.
  EXPECT_EQ(mkn::smichutPairs, (Pairs{}));
}

TEST(Dictionaries, FilesPastTheTableLimitAreToldAndCountAsMissing) {
  namespace ldr = talvex_vfs_loader;
  ldr::ReadLimits limits;
  limits.tableBytes = 32;
  // The entry "k\tv\n" takes 4 bytes and 28 empty lines fill the rest, giving exactly 32 bytes and
  // one entry. One more newline passes the limit without changing the content.
  const std::string atLimit = "k\tv\n" + std::string(limits.tableBytes - 4, '\n');
  const std::string pastLimit = atLimit + "\n";
  const char* const names[] = {"acronyms2.txt", "dict1_1.5_ipa.txt", "en_us_ipa_lex_dict.txt", "smichut_pairs.tsv"};
  struct Case {
    const char* large;  // the file past the limit; null: none
    bool result;
  };
  const Case cases[] = {
      {nullptr, true}, {"acronyms2.txt", false}, {"en_us_ipa_lex_dict.txt", false}, {"smichut_pairs.tsv", true}};
  ldr::setReadLimits(limits);
  for (Form form : {Form::Folder, Form::Zip}) {
    for (const auto& c : cases) {
      // A null becomes the empty string, which matches none of the names, so all four files are
      // written at the limit.
      const std::string large = c.large ? c.large : "";
      SCOPED_TRACE(large + " as " + marknettest::formName(form));
      resetDictionaries();
      Entries entries;
      for (const char* name : names)
        entries[std::string("marknet_resources/") + name] = name == large ? pastLimit : atLimit;
      marknettest::TempFolder tmp;
      auto archive = marknettest::openArchive(tmp, "res", form, entries);
      testing::internal::CaptureStderr();
      EXPECT_EQ(mkn::loadDictionaries(archive->root), c.result);
      const std::string log = testing::internal::GetCapturedStderr();
      const std::string told = "Warning: " + large + ": file too large (vfs)\nWarning: Could not load " + large + "\n";
      // Both lines must appear together when a file is too large. Without one, the text searched
      // for has an empty file name and must not be found.
      EXPECT_EQ(log.find(told) != std::string::npos, c.large != nullptr) << log;
      // Nothing of a refused file is taken.
      EXPECT_EQ(mkn::acronymDict.size(), large == "acronyms2.txt" ? 0u : 1u);
      EXPECT_EQ(mkn::englishIpaDict.size(), large == "en_us_ipa_lex_dict.txt" ? 0u : 1u);
    }
  }
  // The limits are process-wide, so the defaults have to be restored for the tests that follow.
  ldr::setReadLimits(ldr::ReadLimits());
}

TEST(Dictionaries, Lookups) {
  const WordDictionary dict = {{"שלום", "ʃaˈlom"}, {"HELLO", "həˈloʊ"}, {"k", ""}, {"x ", "trailing"}};
  struct Case {
    std::string word;
    std::string markup;
    std::string upper;
  };
  // lookupMarkup needs the exact key and returns the word unchanged on a miss; an empty value
  // still counts as a hit. lookupUppercase looks up the upper-case form and gives an empty string
  // on a miss: "k" is sought as "K" and not found. Hebrew has no case, so its word is found both
  // ways.
  const Case cases[] = {
      {"שלום", "[שלום](/ʃaˈlom/)", "ʃaˈlom"},
      {"hello", "hello", "həˈloʊ"},
      {"HeLLo", "HeLLo", "həˈloʊ"},
      {"HELLO", "[HELLO](/həˈloʊ/)", "həˈloʊ"},
      {"k", "[k](/" "/)", ""},
      {"x", "x", ""},
      {"x ", "[x ](/trailing/)", ""},
      {"\xFF" "abc", "\xFF" "abc", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mkn::lookupMarkup(dict, c.word), c.markup) << c.word;
    EXPECT_EQ(mkn::lookupUppercase(dict, c.word), c.upper) << c.word;
  }
}
