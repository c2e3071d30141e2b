/*
 * Captures standard error while the logger runs and matches the text that arrives: process id,
 * time stamp, tag and message, one line for each call. logPrefix is matched against the same
 * leading part.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>

#include "Log.h"
#include "foundation_test_support.h"

using foundationtest::captureStderr;

TEST(Log, LineHasPidTimeTagAndMessage) {
  std::string out = captureStderr([] { talvex::logLine("voxhost/cache", "Cache %s: %d", "hit", 42); });
  const std::regex format(R"(\[ *(\d+)\] \[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] \[voxhost/cache\] Cache hit: 42\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(out, match, format)) << out;
  EXPECT_EQ(std::stoi(match[1]), getpid());
  // With the opening bracket at index 0 and five columns for the id, the closing one is at index 6
  // or later.
  EXPECT_GE(out.find(']'), 6u);  // pid right-aligned in at least five columns
}

TEST(Log, LongMessagesAndTrailingLineFeedsStayOneLine) {
  std::string longText(3000, 'x');
  std::string out = captureStderr([&] {
    talvex::logLine("t", "%s", longText.c_str());
    talvex::logLine("t", "ends with a line feed\n");
  });
  // Two calls, two line feeds: the one that ends the second message is not doubled.
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
  EXPECT_NE(out.find("[t] " + longText + "\n"), std::string::npos);
  EXPECT_NE(out.find("[t] ends with a line feed\n"), std::string::npos);
}

TEST(Log, PrefixMatchesTheLinePrefix) {
  const std::regex format(R"(\[ *\d+\] \[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )");
  EXPECT_TRUE(std::regex_match(talvex::logPrefix(), format)) << talvex::logPrefix();
}
