/*
 * Checks the settings, folder, text, Base64 and MD5 helpers against real files in temporary
 * folders. The fixture points two environment variables at a fresh tree, and the tests then write
 * ini text there and read it back through the public getters. Two readers with different rules are
 * covered: a lenient one for the user file, where odd lines are skipped, and a strict one for the
 * machine file, where a malformed line makes the getters return the caller's default. The string,
 * encoding and hash tests at the end need no fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "StringUtils.h"
#include "known_folders.h"
#include "profile.h"
#include "utils.h"
#include "foundation_test_support.h"

using foundationtest::captureStderr;
using foundationtest::makeTempDir;
using foundationtest::thrownMessage;

namespace {

// Replaces the file with exactly these bytes. The temporary stream closes at the end of the
// statement, so a getter called next finds the whole text on disk.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Each test gets its own roaming and common folders.
class UtilsTest : public ::testing::Test {
 protected:
  // Parents are created before children because mkdir makes one level at a time. Neither ini file
  // is written here, so a test that writes none exercises the missing-file path. The last argument
  // 1 makes setenv replace the value left by the previous test.
  void SetUp() override {
    root = makeTempDir("utils");
    roaming = root + "/roaming";
    common = root + "/common";
    mkdir(roaming.c_str(), 0700);
    mkdir(common.c_str(), 0700);
    // The machine file lives in this subfolder, and an ofstream creates no folders, so
    // writeConfigIni depends on it.
    mkdir((common + "/Talvex").c_str(), 0700);
    setenv("TALVEX_ROAMING_DIR", roaming.c_str(), 1);
    setenv("TALVEX_COMMON_DIR", common.c_str(), 1);
  }
  void writeUserIni(const std::string& text) { writeFile(roaming + "/Talvex.ini", text); }
  void writeConfigIni(const std::string& text) { writeFile(common + "/Talvex/config.ini", text); }

  std::string root, roaming, common;
};

}  // namespace

TEST_F(UtilsTest, FoldersAndFilePathsFollowTheEnvironment) {
  EXPECT_EQ(utils::getAppDataDir(), common);
  EXPECT_EQ(StringUtils::wstring_to_stringUTF8(utils::getRoamingAppDataDir()), roaming);
  EXPECT_EQ(StringUtils::wstring_to_stringUTF8(utils::getConfigPath()), roaming + "/Talvex.ini");
  EXPECT_EQ(utils::getGlobalConfigPath(), common + "/Talvex/config.ini");
  EXPECT_EQ(utils::getDictionaryPath(), common + "/Talvex/combinedDictionary.txt");
  EXPECT_EQ(utils::getProcessId(), static_cast<uint32_t>(getpid()));
}

TEST_F(UtilsTest, KnownFoldersFallBackToXdgDefaults) {
  // An empty variable counts the same as an unset one, so the lookup moves on to the XDG variables
  // and then to HOME.
  setenv("TALVEX_ROAMING_DIR", "", 1);
  setenv("TALVEX_COMMON_DIR", "", 1);
  // The trailing slash is dropped from the result, so callers can append "/name" without doubling
  // it.
  setenv("XDG_CONFIG_HOME", (root + "/xdg/").c_str(), 1);
  EXPECT_EQ(talvex::known_folders::roamingAppDataDir(), root + "/xdg");
  EXPECT_EQ(talvex::known_folders::commonAppDataDir(), "/var/lib");
  // A relative XDG_CONFIG_HOME is skipped, leaving HOME plus "/.config", the same answer as when
  // the variable is unset.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  EXPECT_EQ(talvex::known_folders::roamingAppDataDir(), root + "/home/.config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(talvex::known_folders::roamingAppDataDir(), root + "/home/.config");
}

TEST_F(UtilsTest, UserSettingsFollowPrivateProfileRules) {
  // One file holds the odd inputs together: a key before any section, mixed line endings, stray
  // spaces, quotes, a repeated key and a repeated section. None of them may stop the lines after
  // it from being read.
  writeUserIni(
      "; comment\n"
      "orphan=before any section\n"
      "[General]\r\n"
      "  USE_CACHE =  no  \r\n"
      "use_denoiser=Yes\n"
      "log_enabled=\"yes\"\n"
      "use_console='no'\n"
      "quoted=\"yes\n"
      "cache_days = 12 days\n"
      "empty_days=\n"
      "negative=-3\n"
      "word=abc\n"
      "dup=first\n"
      "dup=second\n"
      "no equals sign line\n"
      "[other]\n"
      "use_cache=yes\n"
      "[general]\n"
      "late=only in the second section\n");
  struct BoolCase {
    std::string section, key;
    bool defaultValue, expected;
  } bools[] = {
      {"general", "use_cache", true, false},     // case-insensitive section and key, trimmed
      {"general", "use_denoiser", false, false}, // "Yes" is not "yes"
      {"general", "log_enabled", false, true},   // surrounding quotes removed
      {"general", "use_console", true, false},
      {"general", "quoted", false, false},       // unmatched quote kept
      {"general", "missing", true, true},
      {"general", "missing", false, false},
      {"nosuch", "use_cache", true, true},
      {"general", "late", true, true},           // only the first section of a name counts
      {"general", "orphan", true, true},
  };
  // The default applies only when the key is not found. A value that is present yields true for
  // exactly "yes" after trimming and unquoting, and false otherwise, so "no" overrides a default
  // of true.
  for (const BoolCase& c : bools)
    EXPECT_EQ(utils::getConfigBool(c.section, c.key, c.defaultValue), c.expected) << c.section << "/" << c.key;

  struct IntCase {
    std::string key;
    int defaultValue, expected;
  } ints[] = {
      {"cache_days", 7, 12}, {"empty_days", 7, 7}, {"negative", 7, -3}, {"word", 7, 0}, {"missing", 7, 7},
  };
  // Leading digits are enough here: "12 days" gives 12. Text without a number gives 0 rather than
  // the default, while an empty value does give the default 7.
  for (const IntCase& c : ints) EXPECT_EQ(utils::getConfigInt("general", c.key, c.defaultValue), c.expected) << c.key;

  const std::string path = roaming + "/Talvex.ini";
  // With a repeated key the first line wins, and "late" is out of reach because the lookup stops
  // at the first [General].
  EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "dup", "", path), "first");
  EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "late", "d", path), "d");
}

TEST_F(UtilsTest, MissingUserFileGivesDefaults) {
  EXPECT_TRUE(utils::getConfigBool("general", "use_cache", true));
  EXPECT_FALSE(utils::getConfigBool("general", "use_denoiser", false));
  EXPECT_EQ(utils::getConfigInt("general", "cache_days", 7), 7);
}

TEST_F(UtilsTest, ProfileWriterReplacesOrAddsKeys) {
  const std::string path = roaming + "/Talvex-runtime.ini";
  ASSERT_TRUE(talvex::profile::writePrivateProfileString("general", "last-voice", "a", path));
  // Matching ignores case, so this replaces the value "a" instead of adding a line. The spelling
  // first written stays in the file, as the full text compared below shows.
  ASSERT_TRUE(talvex::profile::writePrivateProfileString("General", "Last-Voice", "b", path));
  ASSERT_TRUE(talvex::profile::writePrivateProfileString("general", "other", "c", path));
  ASSERT_TRUE(talvex::profile::writePrivateProfileString("more", "k", "v", path));
  EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "last-voice", "", path), "b");
  EXPECT_EQ(talvex::profile::getPrivateProfileString("general", "other", "", path), "c");
  EXPECT_EQ(talvex::profile::getPrivateProfileString("more", "k", "", path), "v");
  // A new key goes at the end of its section and a new section at the end of the file.
  EXPECT_EQ(StringUtils::readTextFile(path), "[general]\nlast-voice=b\nother=c\n[more]\nk=v\n");
  // The writer creates a missing file but not missing folders, and reports that by returning
  // false.
  EXPECT_FALSE(talvex::profile::writePrivateProfileString("s", "k", "v", root + "/no/such/dir/x.ini"));
}

TEST_F(UtilsTest, MachineSettingsReadStrictIni) {
  writeConfigIni(
      "# comment\n"
      "; another\n"
      "[default-voices]\n"
      "lang-he =   Internal@Dana   \n"
      "lang-en=\n"
      "[numbers]\n"
      "spaced =  12  \n"
      "days = 7 days\n"
      "empty =\n"
      "negative = -4\n"
      "huge = 99999999999\n"
      "flag = yes\n"
      "Flag2 = Yes\n");
  EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-he", ""), "Internal@Dana");
  EXPECT_EQ(utils::getGlobalConfigString("Default-Voices", "lang-he", "dflt"), "dflt");  // case-sensitive
  // A key that is present but empty returns the empty string. The default is for absent keys only.
  EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-en", "dflt"), "");
  EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-ru", "dflt"), "dflt");
  struct IntCase {
    std::string key;
    int expected;
  } ints[] = {{"spaced", 12}, {"days", 5}, {"empty", 5}, {"negative", -4}, {"huge", 5}, {"missing", 5}};
  // The whole value must be a number that fits an int. "7 days" and 99999999999 therefore give the
  // default 5, where the user reader would take the leading digits of the former.
  for (const IntCase& c : ints) EXPECT_EQ(utils::getGlobalConfigInt("numbers", c.key, 5), c.expected) << c.key;
  EXPECT_TRUE(utils::getGlobalConfigBool("numbers", "flag", false));
  // A present value other than "yes" is false even with a default of true.
  EXPECT_FALSE(utils::getGlobalConfigBool("numbers", "Flag2", true));
  EXPECT_TRUE(utils::getGlobalConfigBool("numbers", "missing", true));
}

TEST_F(UtilsTest, MissingOrMalformedMachineSettingsGiveDefaults) {
  EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-he", "d"), "d");
  EXPECT_EQ(utils::getGlobalConfigInt("n", "k", 3), 3);
  EXPECT_TRUE(utils::getGlobalConfigBool("n", "k", true));

  // In these texts lang-he has a readable value or nearly so, yet "d" is expected: one bad line
  // rejects the whole file, not just the entry it touches.
  const std::string malformed[] = {
      "[default-voices]\nlang-he=a\n[default-voices]\nlang-en=b\n",  // duplicate section
      "[default-voices]\nlang-he=a\nlang-he=b\n",                    // duplicate key
      "[default-voices]\nlang-he a\n",                                // no '='
      "[default-voices\nlang-he=a\n",                                 // unclosed '['
  };
  for (const std::string& text : malformed) {
    writeConfigIni(text);
    std::string value;
    std::string log = captureStderr([&] { value = utils::getGlobalConfigString("default-voices", "lang-he", "d"); });
    EXPECT_EQ(value, "d") << text;
    EXPECT_NE(log.find("[talvex/config] Cannot read " + common + "/Talvex/config.ini"), std::string::npos) << log;
    // The second getter must log too, so the error is not reported only on the first read.
    EXPECT_FALSE(captureStderr([&] { EXPECT_EQ(utils::getGlobalConfigInt("default-voices", "x", 9), 9); }).empty());
  }

  // Not a settings file at all: far too large, or a folder of that name.
  writeConfigIni("[default-voices]\nlang-he=a\n;" + std::string(2 * 1024 * 1024, 'x') + "\n");
  // The filler is a comment line, so the text is well formed and only its size, just over 2 MiB,
  // can cause the rejection.
  std::string log = captureStderr([&] { EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-he", "d"), "d"); });
  EXPECT_NE(log.find("file too large"), std::string::npos) << log;
  // The file has to go first, since mkdir fails while the name is taken and the oversized file
  // would be read again.
  unlink((common + "/Talvex/config.ini").c_str());
  mkdir((common + "/Talvex/config.ini").c_str(), 0700);
  log = captureStderr([&] { EXPECT_EQ(utils::getGlobalConfigString("default-voices", "lang-he", "d"), "d"); });
  EXPECT_NE(log.find("Cannot read"), std::string::npos) << log;
}

TEST(UtilsStrings, SplitLowerAndTrim) {
  // Empty pieces are kept at the start and in the middle, but not after the last separator: "a,"
  // gives one piece, "," gives one empty piece, and empty text gives none.
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,b", {"a", "b"}}, {"a,", {"a"}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}}, {"", {}}, {",", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::split(c.text, ','), c.expected) << c.text;
  EXPECT_EQ(utils::split("Internal@Dana", '@'), (std::vector<std::string>{"Internal", "Dana"}));
  // Only ASCII letters are lowered. The two UTF-8 bytes of the accented capital pass through
  // unchanged.
  EXPECT_EQ(utils::toLower("ExternalSAPI \xC3\x89"), "externalsapi \xC3\x89");
  EXPECT_EQ(utils::trim(" \t a b \r\n"), "a b");
}

TEST(UtilsEncodings, Base64RoundTripsAndPadding) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::encode64(c.bytes), c.text);
    // decode64 strips trailing zero bytes, so FF FE 00 comes back as FF FE. For empty input
    // find_last_not_of returns npos, and adding 1 wraps to 0, which makes the expected text empty.
    EXPECT_EQ(utils::decode64(c.text), c.bytes.substr(0, c.bytes.find_last_not_of('\0') + 1));
  }
  EXPECT_EQ(utils::decode64binary("Zg=="), std::string("f\0\0", 3));  // each '=' leaves a zero byte
  EXPECT_EQ(utils::decode64("Zg=="), "f");
  EXPECT_EQ(utils::decode64binary("Zm8="), std::string("fo\0", 3));
  EXPECT_EQ(utils::decode64binary("Zm9v"), "foo");
  EXPECT_EQ(utils::decode64binary("Zm8"), "fo");  // unpadded text: floor(6k/8) bytes
  std::string longText(100, 'x');
  // 100 bytes encode to 136 characters, longer than the usual line width of wrapped Base64, so any
  // wrapping would show here.
  EXPECT_EQ(utils::encode64(longText).find('\n'), std::string::npos);

  // A UTF-16LE log path as the bridge passes it to the host.
  std::u16string path = u"/tmp/\u05D0/Talvex-log.txt";
  std::string bytes;
  for (char16_t unit : path) {
    // Low byte first: U+05D0 becomes D0 05.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  // The last letter ends in a zero byte, which decode64 would strip, so UTF-16 data needs the
  // binary form. The substr would drop zero bytes left by padding; these 42 bytes need none.
  EXPECT_EQ(utils::decode64binary(utils::encode64(bytes)).substr(0, bytes.size()), bytes);

  // White space is rejected rather than skipped, and so is the URL-safe "-". "Zm9vY" has valid
  // characters only, but its fifth carries 6 bits, too few for a byte, and gives the same message.
  for (const std::string bad : {"Zm9v\n", "Zm 9v", "Zm9v\xC3\xA9", "Zm9vY", "Z-9v"})
    EXPECT_EQ(thrownMessage([&] { utils::decode64binary(bad); }), "attempt to decode a value not in base64 char set")
        << bad;
}

TEST(UtilsEncodings, Md5HexOfDataAndFiles) {
  EXPECT_EQ(utils::hashDataToMD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(utils::hashDataToMD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  std::string dir = makeTempDir("md5file");
  writeFile(dir + "/f", "message digest");
  // writeFile adds no newline, so the digest is that of the 14 bytes alone.
  EXPECT_EQ(utils::hashFileToMD5Hex(dir + "/f"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(thrownMessage([&] { utils::hashFileToMD5Hex(dir + "/none"); }), "unable to open file: |" + dir + "/none|");
}
