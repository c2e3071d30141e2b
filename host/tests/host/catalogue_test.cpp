// The voice catalogue: file choice, entry reading and the documents it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/voices.h"
#include "talvex_vfs_loader.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary directory of its own and points TALVEX_COMMON_DIR at it, so
// getInstalledVoices looks for the catalogue in the Talvex folder below it. Tests reach the reader
// in two ways: through files placed with write(), which also covers the choice of file, or by
// handing JSON and a voices folder straight to parseInstalledVoices, which needs no catalogue on
// disk.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/talvex-catalogue-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    common_ = tmpl;
    // The last argument overwrites the value an earlier test left; without it, later tests in the
    // same process would look in a folder already removed.
    setenv("TALVEX_COMMON_DIR", common_.c_str(), 1);
    productDir_ = common_ + "/Talvex";
    fs::create_directories(productDir_);
  }
  void TearDown() override { fs::remove_all(common_); }
  void write(const std::string& name, const std::string& content) {
    // The stream is a temporary, closed at the end of this statement, so the content is on file
    // before the code under test opens it.
    std::ofstream(productDir_ + "/" + name, std::ios::binary) << content;
  }

  std::string common_;
  std::string productDir_;
};

const char* kTwoVoices = R"([
  {"Id": "0a1b2c3d", "VoiceType": 1, "ExternalId": "", "LanguageCode": "he",
   "DownloadedPath": null, "Extra": {"ignored": true}},
  {"Id": "acapela-voice", "VoiceType": 2, "ExternalId": "Rachel22k", "LanguageCode": "en",
   "DownloadedPath": "/opt/voices/rachel.dat"}
])";

TEST_F(Catalogue, PlainCatalogueListsVoicesInFileOrder) {
  write("voice.json", kTwoVoices);
  const auto voices = voices::getInstalledVoices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0].Id, "0a1b2c3d");
  EXPECT_EQ(voices[0].VoiceType, "Internal");
  EXPECT_EQ(voices[0].LanguageCode, "he");
  // A null DownloadedPath is filled in from the Id, below the product folder's Voices; the second
  // entry states a path and keeps it unchanged.
  EXPECT_EQ(voices[0].DownloadedPath, productDir_ + "/Voices/0a1b2c3d.dat");
  EXPECT_EQ(voices[1].Id, "acapela-voice");
  EXPECT_EQ(voices[1].VoiceType, "Acapela");
  EXPECT_EQ(voices[1].ExternalId, "Rachel22k");
  EXPECT_EQ(voices[1].DownloadedPath, "/opt/voices/rachel.dat");
}

TEST_F(Catalogue, EncipheredCatalogueIsPreferred) {
  write("voice.json", kTwoVoices);
  // One voice here against two in voice.json: the count alone shows which of the two files was
  // read.
  const std::string onlyOne =
      R"([{"Id": "x.y", "VoiceType": 3, "ExternalId": "Sys", "LanguageCode": "ar", "DownloadedPath": null}])";
  write("voice.dat", talvex_vfs_loader::decryptWithModelKey(onlyOne));  // XOR is its own inverse
  const auto voices = voices::getInstalledVoices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].VoiceType, "ExternalSAPI");
  // The text from the last dot of the Id gives way to ".dat", so "x.y" becomes "x.dat".
  EXPECT_EQ(voices[0].DownloadedPath, productDir_ + "/Voices/x.dat");
}

TEST_F(Catalogue, EntriesAreReadAsTheFileStatesThem) {
  struct Case {
    const char* label;
    const char* json;
    std::string type;
    std::string path;  // relative to the product folder when starting with "Voices"
  };
  // An empty path is kept while null is replaced by a derived one. VoiceType 2.9 is read as 2,
  // hence "Acapela". The Id "a.b.c" loses ".c" and gives "a.b.dat"; ".." loses its last dot and
  // gives "..dat", a plain file name and not the parent folder.
  const Case cases[] = {
      {"empty DownloadedPath", R"([{"Id":"a","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":""}])",
       "Internal", ""},
      {"fraction cut toward zero", R"([{"Id":"a.b.c","VoiceType":2.9,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])",
       "Acapela", "Voices/a.b.dat"},
      {"true counts as 1", R"([{"Id":"v","VoiceType":true,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])",
       "Internal", "Voices/v.dat"},
      {"object of voices", R"({"z":{"Id":"v","VoiceType":3,"ExternalId":"","LanguageCode":"en","DownloadedPath":"p"}})",
       "ExternalSAPI", "p"},
      // An empty Id names a voice that simply is not downloaded.
      {"empty Id", R"([{"Id":"","VoiceType":1,"ExternalId":"","LanguageCode":"he","DownloadedPath":null}])",
       "Internal", "Voices/.dat"},
      {"Id of two dots stays inside", R"([{"Id":"..","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])",
       "Internal", "Voices/..dat"},
  };
  for (const Case& c : cases) {
    const auto voices = voices::parseInstalledVoices(c.json, productDir_ + "/Voices");
    ASSERT_EQ(voices.size(), 1u) << c.label;
    EXPECT_EQ(voices[0].VoiceType, c.type) << c.label;
    // rfind with position 0 tests only the prefix: "Voices/v.dat" is completed with the product
    // folder, while "p" and the empty path are compared as they stand.
    const std::string want = c.path.rfind("Voices", 0) == 0 ? productDir_ + "/" + c.path : c.path;
    EXPECT_EQ(voices[0].DownloadedPath, want) << c.label;
  }
  // An empty array is a valid catalogue without voices, not an error.
  EXPECT_TRUE(voices::parseInstalledVoices("[]", "V").empty());
}

// One bad entry rejects the whole document, even after a good one. This differs from an Id unfit
// for a file name, which costs only its own entry.
TEST_F(Catalogue, BadDocumentsFailAsAWhole) {
  struct Case {
    const char* label;
    const char* json;
    const char* message;  // nullptr: any JSON reader error
  };
  const Case cases[] = {
      {"voice type 4 in the second entry",
       R"([{"Id":"a","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null},
           {"Id":"b","VoiceType":4,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])",
       "invalid voice type"},
      {"a top-level number", "42", "invalid voice catalogue"},
      {"not JSON", "[{", nullptr},
      {"missing DownloadedPath", R"([{"Id":"a","VoiceType":1,"ExternalId":"","LanguageCode":"en"}])", nullptr},
      {"Id not a string", R"([{"Id":5,"VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])", nullptr},
      {"VoiceType a string", R"([{"Id":"a","VoiceType":"1","ExternalId":"","LanguageCode":"en","DownloadedPath":null}])", nullptr},
  };
  for (const Case& c : cases) {
    try {
      voices::parseInstalledVoices(c.json, "Voices");
      ADD_FAILURE() << c.label << ": accepted";
    } catch (const nlohmann::json::exception& e) {
      // The JSON library's exceptions derive from std::exception but not from std::runtime_error,
      // so the two handlers separate its errors from the catalogue reader's own. A case with a
      // message must not end up here.
      EXPECT_EQ(c.message, nullptr) << c.label << ": " << e.what();
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.message, nullptr) << c.label << ": " << e.what();
      EXPECT_STREQ(e.what(), c.message) << c.label;
    }
  }
  // An Id with path characters is fine when it names no path.
  EXPECT_EQ(voices::parseInstalledVoices(
                R"([{"Id":"a/b","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":"x"}])", "V")
                .size(),
            1u);
}

TEST_F(Catalogue, EntriesThatWouldLeaveTheVoicesFolderAreSkippedAlone) {
  struct Case {
    const char* label;
    const char* id;  // as written in JSON
  };
  // These pass through two levels of escaping: the four backslashes are two in the JSON and one in
  // the parsed Id. The NUL is written as a JSON escape because a real one would end the C string
  // early.
  const Case cases[] = {
      {"path outside Voices", "../../etc/passwd"},
      {"backslash", "..\\\\x"},
      {"slash", "a/b"},
      {"NUL", "a\\u0000b"},
  };
  for (const Case& c : cases) {
    // The bad entry sits between two good ones, so the test shows that reading goes on after it
    // and that the order is kept. The last entry's empty Id is accepted and yields "Voices/.dat".
    const std::string json = std::string(R"([{"Id":"good","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null},
                                              {"Id":")") + c.id +
                             R"(","VoiceType":1,"ExternalId":"","LanguageCode":"en","DownloadedPath":null},
                                {"Id":"","VoiceType":3,"ExternalId":"","LanguageCode":"en","DownloadedPath":null}])";
    const auto voices = voices::parseInstalledVoices(json, productDir_ + "/Voices");
    ASSERT_EQ(voices.size(), 2u) << c.label;
    EXPECT_EQ(voices[0].DownloadedPath, productDir_ + "/Voices/good.dat") << c.label;
    EXPECT_EQ(voices[1].DownloadedPath, productDir_ + "/Voices/.dat") << c.label;
  }
}

// Nothing is written to the product folder, so neither voice.dat nor voice.json exists; the error
// must reach the caller instead of turning into an empty list.
TEST_F(Catalogue, MissingCatalogueIsTheFileReadersError) {
  try {
    voices::getInstalledVoices();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("unable to open file: |"), std::string::npos) << e.what();
  }
}

}  // namespace
