// Resource archive readers: row splitting, trimming, line handling, maps and
// the errors of missing files, bad paths and bad UTF-8.
#include <gtest/gtest.h>

#include <stdexcept>

#include "StringUtils.h"
#include "data_utils.h"
#include "lexon_fixtures.h"

using lexon_fixtures::ScratchDir;
using Rows = std::vector<std::vector<std::string>>;

namespace {

std::shared_ptr<vfs::Root> archiveWith(ScratchDir& dir, const std::string& name, const std::string& text) {
  dir.write(name, text);
  return lexon::openArchive(dir.path().string());
}

TEST(DataReaders, RowsSplitAtTabs) {
  struct Case {
    std::string line;
    bool trim;
    std::vector<std::string> expected;
  };
  // A tab at the end of a line opens no further column: "a\tb\t" has two, and "a\t\t" has "a" and
  // one empty. A line with nothing in it still gives one empty column. Trimming works on the whole
  // line before the split: "  a b \t c " first becomes "a b \t c", whose inner blanks stay, and
  // "\ta" loses its empty first column.
  const std::vector<Case> cases = {
      {"a\t\tb", false, {"a", "", "b"}},
      {"a\tb\t", false, {"a", "b"}},
      {"\ta", false, {"", "a"}},
      {"\ta", true, {"a"}},
      {"\t", false, {""}},
      {"", false, {""}},
      {"abc", false, {"abc"}},
      {"  a b \t c ", true, {"a b ", " c"}},
      {"a\t\t", false, {"a", ""}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // The added line feed makes the empty case a file with one empty line; without it the file
    // would be empty and give no row.
    auto root = archiveWith(dir, "t.txt", c.line + "\n");
    Rows rows = lexon::loadVectorOfVectorsOfStrings(root, "t.txt", c.trim);
    ASSERT_EQ(rows.size(), 1u) << "line |" << c.line << "|";
    EXPECT_EQ(rows[0], c.expected) << "line |" << c.line << "| trim " << c.trim;

    // The UTF-32 reader splits the same way.
    auto u = lexon::loadVectorOfVectorsOfStringsU(root->GetFile("t.txt"), c.trim);
    ASSERT_EQ(u.size(), 1u);
    std::vector<std::string> back;
    for (const auto& col : u[0]) back.push_back(StringUtils::u32_to_u8(col));
    EXPECT_EQ(back, c.expected) << "UTF-32 line |" << c.line << "| trim " << c.trim;
  }
}

TEST(DataReaders, LinesKeepOrderEmptyLinesAndCarriageReturns) {
  ScratchDir dir;
  auto root = archiveWith(dir, "lexon_resources/x/lines.txt", "one\r\n\r\n\ttwo\tb \r\nlast");
  vfs::File* file = root->GetFile("lexon_resources/x/lines.txt");
  // A line ends at the line feed, so a carriage return stays part of the text until trimming takes
  // it off. The line that held nothing else is then kept as "". The last line counts although no
  // line feed follows it.
  EXPECT_EQ(lexon::loadVectorOfStrings(file, false),
            (std::vector<std::string>{"one\r", "\r", "\ttwo\tb \r", "last"}));
  EXPECT_EQ(lexon::loadVectorOfStrings(file, true), (std::vector<std::string>{"one", "", "two\tb", "last"}));
  EXPECT_EQ(lexon::loadVectorOfVectorsOfStrings(file, false),
            (Rows{{"one\r"}, {"\r"}, {"", "two", "b \r"}, {"last"}}));
  EXPECT_EQ(lexon::loadVectorOfStringsU(file, true),
            (std::vector<std::u32string>{U"one", U"", U"two\tb", U"last"}));

  // A final line feed adds no empty line; an empty file gives nothing.
  auto root2 = archiveWith(dir, "two.txt", "a\nb\n");
  EXPECT_EQ(lexon::loadVectorOfStrings(root2->GetFile("two.txt"), false), (std::vector<std::string>{"a", "b"}));
  auto root3 = archiveWith(dir, "empty.txt", "");
  EXPECT_TRUE(lexon::loadVectorOfVectorsOfStrings(root3->GetFile("empty.txt"), false).empty());
  EXPECT_TRUE(lexon::loadMapOfStringToString(root3->GetFile("empty.txt"), false).empty());
}

TEST(DataReaders, MapsTakeTheLastRowOfAKeyAndSkipShortRows) {
  ScratchDir dir;
  auto root = archiveWith(dir, "m.txt", "k\t1\tx\nsolo\n\nk\t2\nb\tv1\tv2\tv3\n");
  vfs::File* file = root->GetFile("m.txt");
  // A row needs a key and at least one value, so "solo" and the blank line add nothing. The string
  // map takes the first value and drops v2 and v3. A repeated key replaces the earlier entry as a
  // whole: k ends as {"2"}, not {"1", "x", "2"}.
  EXPECT_EQ(lexon::loadMapOfStringToString(file, false),
            (std::map<std::string, std::string>{{"b", "v1"}, {"k", "2"}}));
  EXPECT_EQ(lexon::loadMapOfStringToVectorOfStrings(file, false),
            (std::map<std::string, std::vector<std::string>>{{"b", {"v1", "v2", "v3"}}, {"k", {"2"}}}));
}

TEST(DataReaders, Errors) {
  ScratchDir dir;
  auto root = archiveWith(dir, "Tables/Names.txt", "a\tb\n");
  // Names ignore case.
  EXPECT_EQ(lexon::loadVectorOfVectorsOfStrings(root, "tables/NAMES.TXT", false), (Rows{{"a", "b"}}));

  auto message = [](auto&& call) {
    try {
      call();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { lexon::loadVectorOfVectorsOfStrings(root, "tables/missing.txt", false); }),
            "file doesn't exist: |tables/missing.txt|");
  EXPECT_EQ(message([] { lexon::openArchive(""); }), "data path must be provided");
  EXPECT_EQ(message([] { lexon::loadVectorOfStrings(nullptr, false); }), "file does not exist");
  EXPECT_EQ(message([] { lexon::loadVectorOfVectorsOfStringsU(nullptr, true); }), "file does not exist");
  // A model that is not there is reported as empty, in other words than a missing table, so the
  // two cases share no common message.
  EXPECT_EQ(message([&] { lexon::createCRFFromVFS(root, "missing.crf"); }), "file is empty (vfs)");

  // A lone continuation byte is not UTF-8.
  auto bad = archiveWith(dir, "bad.txt", "ok\nx\x80y\n");
  // The valid first line does not help: the bad byte in the second makes the whole load throw
  // instead of returning the rows read so far.
  EXPECT_THROW(lexon::loadVectorOfStringsU(bad->GetFile("bad.txt"), false), std::range_error);
  EXPECT_THROW(lexon::loadVectorOfVectorsOfStringsU(bad->GetFile("bad.txt"), false), std::range_error);
}

TEST(DataReaders, LinesLongerThanTheStreamBlock) {
  // Lines that straddle the 5 MiB refills come back whole.
  ScratchDir dir;
  // At 6 MiB the line is longer than a block, so at least one refill falls inside it wherever it
  // starts.
  std::string longLine(6 * 1024 * 1024, 'x');
  auto root = archiveWith(dir, "big.txt", "a\n" + longLine + "\tz\nb");
  Rows rows = lexon::loadVectorOfVectorsOfStrings(root, "big.txt", false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{longLine, "z"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"b"}));
}

}  // namespace
