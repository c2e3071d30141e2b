// The file and token layer the model readers use, over in-memory files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HtsFile.h"
#include "vfs/VFSFile.h"

namespace htsfile = hmmvox::htsfile;

namespace {

// A vfs file over a copy of text (kept alive by the fixture object).
struct TextFile {
  explicit TextFile(std::string content) : bytes(std::move(content)), file("t", bytes.data(), bytes.size()) {
    file.open("rb");
  }
  std::string bytes;
  vfs::MemFile file;
};

std::vector<std::string> patternTokens(const std::string& text) {
  TextFile f(text);
  std::vector<std::string> tokens;
  std::string token;
  while (htsfile::getPatternToken(&f.file, token)) tokens.push_back(token);
  return tokens;
}

std::vector<std::string> plainTokens(const std::string& text) {
  TextFile f(text);
  std::vector<std::string> tokens;
  std::string token;
  while (htsfile::getToken(&f.file, token)) tokens.push_back(token);
  return tokens;
}

TEST(HtsFile, PatternTokens) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"{ \"*-a+*\",\"*-b+*\" }", {"{", "*-a+*", ",", "*-b+*", "}"}},
      {"QS 'C-Pause' {*-pau+*}", {"QS", "C-Pause", "{*-pau+*}"}},
      {"0 Q \"leaf_1\" -1\n}", {"0", "Q", "leaf_1", "-1", "}"}},
      {"last", {"last"}},                  // no line break after the last token
      {"a\tb c", {"a\tb", "c"}},           // tab is not passed over
      {"'\"x y\"' z", {"x y", " z"}},  // both quotes open: ends at the first of either
      {"\",\" ',' x", {",", " ',' x"}},  // a quoted comma leaves its closing quote
      {"\"unclosed", {"unclosed"}},        // stops at the end of the file
      {"   \n ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(patternTokens(c.text), c.tokens) << c.text;
}

TEST(HtsFile, WhiteSpaceTokens) {
  EXPECT_EQ(plainTokens("3 -0.5\t0.0\n0.5"), (std::vector<std::string>{"3", "-0.5", "0.0", "0.5"}));
  EXPECT_EQ(plainTokens("\n\n1 1.0\n"), (std::vector<std::string>{"1", "1.0"}));
  EXPECT_TRUE(plainTokens(" \t\n").empty());
}

TEST(HtsFile, TokensFromAString) {
  struct Step {
    bool result;
    std::string token;
    size_t index;
  };
  struct Case {
    std::string text;  // a second NUL follows, as callers hand it over
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a b", {{true, "a", 2}, {true, "b", 4}}},
      {"a  ", {{true, "a", 2}, {true, "", 4}}},
      {"a b\n", {{true, "a", 2}, {true, "b", 4}, {false, "", 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    text.push_back('\0');
    size_t index = 0;
    std::string token;
    for (const Step& s : c.steps) {
      EXPECT_EQ(htsfile::getTokenFromString(text.c_str(), &index, token), s.result);
      if (s.result) {
        EXPECT_EQ(token, s.token);
      }
      EXPECT_EQ(index, s.index);
    }
  }
}

TEST(HtsFile, ReadsBigEndianAndKnowsTheEnd) {
  TextFile f(std::string("\x00\x00\x80\x3f\x3f\x80\x00\x00\x01", 9));
  unsigned char bytes[4];
  ASSERT_EQ(htsfile::freadBigEndian(bytes, 4, 1, &f.file), 1u);
  EXPECT_EQ(std::memcmp(bytes, "\x3f\x80\x00\x00", 4), 0);
  float one = 0.0f;
  ASSERT_EQ(htsfile::freadBigEndian(&one, 4, 1, &f.file), 1u);
  EXPECT_EQ(one, 1.0f);
  EXPECT_FALSE(htsfile::feof(&f.file));
  // Two whole elements asked, one byte there: none read.
  EXPECT_EQ(htsfile::freadBigEndian(bytes, 4, 2, &f.file), 0u);
  EXPECT_TRUE(htsfile::feof(&f.file));  // the last byte was consumed by the short read

  TextFile g("xy");
  EXPECT_EQ(htsfile::fgetc(&g.file), 'x');
  EXPECT_FALSE(htsfile::feof(&g.file));
  EXPECT_EQ(htsfile::fgetc(&g.file), 'y');
  EXPECT_TRUE(htsfile::feof(&g.file));  // without a failed read first
  EXPECT_EQ(htsfile::fgetc(&g.file), -1);
  EXPECT_EQ(htsfile::fread(bytes, 1, 4, &g.file), 0u);
}

TEST(HtsFile, WritingIsRefusedAndErrorsDoNotEndTheProcess) {
  TextFile f("x");
  try {
    htsfile::fwrite("a", 1, 1, &f.file);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "write not allowed");
  }

  testing::internal::CaptureStderr();
  EXPECT_THROW(htsfile::error(1, "broken %d.\n", 7), htsfile::HtsError);
  htsfile::error(0, "odd %s.\n", "thing");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "\nError: broken 7.\n\nWarning: odd thing.\n");
}

}  // namespace
