#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

// The test harness gives every test a private home folder.
TEST(TestEnvironment, HomeIsPrivateToTheBuildTree) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find(TALVEX_BINARY_DIR), std::string::npos);
}
