// The Mandarin engine: dictionaries, segmentation, readings, tones and the
// phoneme string, over the fixture resources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/en/EnEngine.h"
#include "engines/modules.h"
#include "engines/zh_cn/zh_cn_engine.h"
#include "engines_manager.h"
#include "fixtures/en_es_fixture.h"
#include "lexon.h"
#include "talvex_vfs_loader.h"
#include "zh_cn_fixture.h"

namespace {

using namespace lexon::zh_cn;
using lexon::EngineOutput;

std::u16string U16(const std::string& utf8) { return StringUtils::stringUTF8_to_wstring(utf8); }
std::string U8(const std::u16string& utf16) { return StringUtils::wstring_to_stringUTF8(utf16); }

// Stands in for the American English engine: its talvexbet output is the text
// itself, so a test picks the symbols by the letters it sends. Every text it
// receives is kept.
class EchoEnglish : public lexon::ILangEngine {
public:
  explicit EchoEnglish(std::shared_ptr<std::vector<std::string>> seen) : seen_(std::move(seen)) {}
  EngineOutput process(const std::string& text) const override {
    seen_->push_back(text);
    EngineOutput output;
    output.normalized = "ignored";
    output.phonemes = text;
    return output;
  }

private:
  std::shared_ptr<std::vector<std::string>> seen_;
};

std::string freshFolder(const std::string& name) {
  const std::string folder = testing::TempDir() + "zh_cn_" + name + "_" + std::to_string(getpid());
  return folder;
}

class ZhEngine : public testing::Test {
protected:
  void SetUp() override {
    seen_ = std::make_shared<std::vector<std::string>>();
    dataPath_ = zh_fixture::writeResources(freshFolder("fixture"));
    engine_ = load(dataPath_, englishFactory());
  }

  EnglishEngineFactory englishFactory() {
    auto seen = seen_;
    return [seen](const std::string&) { return std::make_unique<EchoEnglish>(seen); };
  }

  std::string phonemesOf(const std::string& normalized, EngineOutput* output = nullptr) {
    EngineOutput local;
    return StringUtils::u32_to_u8(
        phoneticize(engine_.get(), lexon::SuperStringU32(normalized.c_str()), output ? *output : local));
  }

  std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    for (const std::u16string& word : segment(*engine_, U16(text))) words.push_back(U8(word));
    return words;
  }

  std::shared_ptr<std::vector<std::string>> seen_;
  std::string dataPath_;
  std::unique_ptr<ZhCnEngine> engine_;
};

TEST_F(ZhEngine, ProcessNormalisesAndPhoneticises) {
  struct Case {
    std::string input;
    std::string normalized;
    std::string phonemes;
  };
  const Case cases[] = {
      {"你好，世界！", "你好,世界", "niC haoC _ shiD jieD "},
      {"中国。", "中国,", "zhongA guoB _ "},
      {"中国人", "中国人", "zhongA guoB renB "},
      {"今天是２０２４年５月１日", "今天是二零二四年五月一日",
       "jinA tianA shiD erD lingB erD siD nianB wuC yueD yiA riD "},
      {"我们的", "我们的", "woC men de "},
      {"2个人", "两个人", "liangC geD renB "},
      {"……", "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const EngineOutput out = engine_->process(c.input);
    EXPECT_EQ(out.normalized, c.normalized) << c.input;
    EXPECT_EQ(out.phonemes, c.phonemes) << c.input;
    ASSERT_EQ(out.debug.size(), 2u);
    EXPECT_EQ(std::get<0>(out.debug[0]), "phonemes_base");
    EXPECT_EQ(std::get<0>(out.debug[1]), "phonemes_cleaned");
    EXPECT_EQ(std::get<1>(out.debug[1]), StringUtils::trim(c.phonemes)) << c.input;
  }
}

TEST_F(ZhEngine, DebugStagesHoldTheStrippedBaseAndCleanedStrings) {
  EngineOutput output;
  EXPECT_EQ(phonemesOf("中国,你好", &output), "zhongA guoB _ niC haoC ");
  ASSERT_EQ(output.debug.size(), 2u);
  EXPECT_EQ(std::get<1>(output.debug[0]), "zhong1 guo2 _ ni3 hao3");
  EXPECT_EQ(std::get<1>(output.debug[1]), "zhongA guoB _ niC haoC");
}

TEST_F(ZhEngine, SegmentationByForwardMaximumMatching) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"中国", {"中国"}},                            // exactly a phrase
      {"中国人", {"中国人"}},                        // the longest phrase wins
      {"中国书", {"中国", "书"}},
      {"甲乙丙", {"甲乙", "丙"}},                    // AB and BC only: ABC gives AB, C
      {"丁乙丙", {"丁", "乙丙"}},                    // X starts no phrase: X, BC
      {"书你世", {"书", "你", "世"}},                // no phrase starts: single characters
      {"中华", {"中", "华"}},                        // a whole prefix that is no phrase
      {"中华书", {"中", "华", "书"}},                // a prefix that is no phrase gives way
      {"你好abc世界", {"你好", "abc", "世界"}},      // other text is one word per run
      {"a, b", {"a, b"}},
      {"", {}},
      {"你\xF0\x9F\x98\x80好", {"你", "\xF0\x9F\x98\x80", "好"}},  // outside the BMP: never Han
  };
  for (const Case& c : cases) EXPECT_EQ(wordsOf(c.text), c.words) << c.text;
}

TEST_F(ZhEngine, TonesAndSyllables) {
  struct Case {
    std::string text;
    std::string phonemes;
  };
  const Case cases[] = {
      {"中", "zhongA "},          // tone mark inside, letters after it
      {"吕", "lvC "},             // ü with a tone mark
      {"嗯", "ngD "},             // n with grave accent, then g; two readings, the first kept
      {"呣", "mA "},              // m and a combining macron
      {"欸", "êB "},              // ê with acute as one unit
      {"诶", "êC "},              // ê and a combining caron
      {"略", "lveD "},            // ü without a tone mark becomes v
      {"的", "de "},              // neutral tone: no letter
      {"好好", "haoC haoC "},     // several readings per character: the first
      {"重重", "chongB chongB "}, // phrase groups: the first reading of each
      {"重", "zhongD "},          // a repeated reading kept once
      {"叹", "aC _  "},           // a pause mark inside a reading
      {"空", " "},                // an empty reading leaves only its space
      {",", "_ "},                // a comma run
      {" , ", "_ "},
  };
  for (const Case& c : cases) EXPECT_EQ(phonemesOf(c.text), c.phonemes) << c.text;
}

TEST_F(ZhEngine, OtherTextGoesToTheEnglishEngine) {
  struct Case {
    std::string text;
    std::string phonemes;
    std::vector<std::string> english;
  };
  const Case cases[] = {
      {"hY", "h aiD  ", {"hY"}},                    // talvexbet h and Y
      {"ArMa", "aA  aD aD  ", {"ArMa"}},            // r has no symbol; M and a both read aD
      {"_ x!", "_  ", {"_ x!"}},                    // "_" a pause; symbols outside the table skipped
      {"你龘", "niC  ", {"龘"}},                     // a character without reading goes alone
      {"龘你龘龘", " niC   ", {"龘"}},               // and once per call, however often it comes
      {"\xF0\x9F\x98\x80", " ", {"\xF0\x9F\x98\x80"}},
  };
  for (const Case& c : cases) {
    seen_->clear();
    EXPECT_EQ(phonemesOf(c.text), c.phonemes) << c.text;
    EXPECT_EQ(*seen_, c.english) << c.text;
  }
}

TEST_F(ZhEngine, EnglishSymbolTableCoversTheThirtyNineSymbols) {
  const std::string talvexbet = "AnIsltrkidmRzEaMbpofegcYvGuhwSJyCWTUODZ";
  const std::string expected =
      "aA n iA s l t  k iA d m eB z eD aD aD b p ouA f eiA g aoD aiD f ng uA h w sh j y ch aoB s uA oy d zh ";
  Pinyin pinyin(engine_.get());
  const Readings groups = pinyin.handle_nopinyin(U16(talvexbet));
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].size(), 1u);
  EXPECT_EQ(U8(groups[0][0]), expected);
}

TEST_F(ZhEngine, ReadingsOfWordsAndCharacters) {
  Pinyin pinyin(engine_.get());
  EXPECT_EQ(pinyin._phrase_pinyin(u"重重"), (Readings{{u"chóng", u"zhòng"}, {u"chóng"}}));
  EXPECT_EQ(pinyin._phrase_pinyin(u"好"), (Readings{{u"hǎo", u"hào"}}));
  EXPECT_EQ(pinyin._phrase_pinyin(u"空"), Readings{{}});
  EXPECT_EQ(pinyin.handle_nopinyin(u" , "), (Readings{{u"_"}}));
  EXPECT_EQ(_remove_dup_and_empty({{u"a", u"a", u"b"}, {u"", u""}, {}}), (Readings{{u"a", u"b"}, {u""}, {u""}}));
  EXPECT_EQ(_remove_dup_items({u"x", u"", u"y", u"x"}), (std::vector<std::u16string>{u"x", u"y"}));
}

TEST(ZhTones, ToneStyles) {
  struct Case {
    std::u16string pinyin;
    std::u16string tone2;
    std::u16string tone3;
  };
  const Case cases[] = {
      {u"zhōng", u"zho1ng", u"zhong1"}, {u"lǚ", u"lv3", u"lv3"},     {u"ǹg", u"n4g", u"ng4"},
      {u"m\u0304", u"m1", u"m1"},       {u"m\u0300", u"m4", u"m4"},  {u"ḿ", u"m2", u"m2"},
      {u"\u00ea\u0304", u"ê1", u"ê1"},  {u"ế", u"ê2", u"ê2"},        {u"de", u"de", u"de"},
      {u"lüè", u"lve4", u"lve4"},       {u"ǎ?", u"a3?", u"a3?"},     {u"", u"", u""},
      {u"a1b2", u"a1b2", u"a1b2"},      {u"Hǎo", u"Ha3o", u"Ha3o"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_tone2(c.pinyin), c.tone2) << U8(c.pinyin);
    EXPECT_EQ(to_tone3(c.pinyin), c.tone3) << U8(c.pinyin);
  }
  EXPECT_EQ(wstr_replace(u"abcabc", u"b", u"x"), u"axcaxc");
}

TEST(ZhDictionaries, FormatsOfTheThreeFiles) {
  const std::string folder = zh_fixture::writeResources(freshFolder("formats"));
  const std::string base = folder + "/lexon_resources/zh_cn/";
  zh_fixture::writeFile(base + "zh_cn_phrase_readings.txt",
                        "空\n白\t\n一二三\tyī||sān\n甲\tjiǎ|\n乙乙\t|yǐ\n中国\tzhōng|guó\r\n中国\tzhòng|guó\n长大\t"
                        "zhǎng-cháng|dà\n\n");
  zh_fixture::writeFile(base + "zh_cn_pinyin.txt", "20320\tnǐ\n22909\thǎo\n22909\thào,hǎo\n 19990x\tshì\n30028\n");
  zh_fixture::writeFile(base + "zh_cn_phonemes_dict.txt", "a\tb\nonly\nx\ty\tz\na\tc\nzh\t\xC3\xBF\n");
  auto engine = load(folder, [](const std::string&) {
    return std::make_unique<EchoEnglish>(std::make_shared<std::vector<std::string>>());
  });

  const auto& phrases = engine->phrase_readings;
  EXPECT_EQ(phrases.at(u"空"), Readings{});
  EXPECT_EQ(phrases.at(u"白"), Readings{});
  EXPECT_EQ(phrases.at(u"一二三"), (Readings{{u"yī"}, {}, {u"sān"}}));
  EXPECT_EQ(phrases.at(u"甲"), (Readings{{u"jiǎ"}}));
  EXPECT_EQ(phrases.at(u"乙乙"), (Readings{{}, {u"yǐ"}}));
  EXPECT_EQ(phrases.at(u"中国"), (Readings{{u"zhòng"}, {u"guó"}}));
  EXPECT_EQ(phrases.at(u"长大"), (Readings{{u"zhǎng", u"cháng"}, {u"dà"}}));
  EXPECT_EQ(phrases.count(u""), 1u);  // the blank line

  EXPECT_EQ(engine->prefix_set,
            (std::unordered_set<std::u16string>{u"空", u"白", u"一", u"一二", u"一二三", u"甲", u"乙", u"乙乙", u"中",
                                                u"中国", u"长", u"长大"}));

  EXPECT_EQ(engine->char_readings.at(20320), u"nǐ");
  EXPECT_EQ(engine->char_readings.at(22909), u"hào,hǎo");
  EXPECT_EQ(engine->char_readings.at(19990), u"shì");
  EXPECT_EQ(engine->char_readings.at(30028), u"");

  EXPECT_EQ(engine->phonemes_dict.size(), 2u);
  EXPECT_EQ(engine->phonemes_dict.at(lexon::SuperStringU32("a")), 'c');
  EXPECT_EQ(engine->phonemes_dict.at(lexon::SuperStringU32("zh")), static_cast<char>(0xFF));

  // A phrase without readings is found and reads as nothing.
  EngineOutput output;
  EXPECT_EQ(StringUtils::u32_to_u8(phoneticize(engine.get(), lexon::SuperStringU32("空"), output)), "");
}

TEST(ZhDictionaries, LoadingFailures) {
  constexpr uint64_t kTableLimitBytes = 64 * 1024;
  struct Case {
    std::string file;
    std::string content;  // "<missing>" removes the file
    std::string message;
  };
  const Case cases[] = {
      {"zh_cn_pinyin.txt", "20320\tnǐ\n\n22909\thǎo\n", "stoi"},
      {"zh_cn_pinyin.txt", "x\tnǐ\n", "stoi"},
      {"zh_cn_pinyin.txt", "99999999999\tnǐ\n", "stoi"},
      {"zh_cn_pinyin.txt", "<missing>", "file does not exist"},
      {"zh_cn_phrase_readings.txt", "<missing>", "file does not exist"},
      {"zh_cn_phonemes_dict.txt", "<missing>", "file does not exist"},
      {"zh_cn_phrase_readings.txt", "中\xFF\tzhōng\n", "wstring_convert::from_bytes"},
      // The three files are tables: past the table limit, refused unread.
      {"zh_cn_phrase_readings.txt", std::string(kTableLimitBytes + 1, '\n'), "file too large (vfs)"},
      {"zh_cn_pinyin.txt", std::string(kTableLimitBytes + 1, '\n'), "file too large (vfs)"},
      {"zh_cn_phonemes_dict.txt", std::string(kTableLimitBytes + 1, '\n'), "file too large (vfs)"},
  };
  // A small table limit for the test; the fixture's tables are far below it.
  talvex_vfs_loader::ReadLimits limits;
  limits.tableBytes = kTableLimitBytes;
  talvex_vfs_loader::setReadLimits(limits);
  int index = 0;
  for (const Case& c : cases) {
    const std::string folder = zh_fixture::writeResources(freshFolder("fail" + std::to_string(index++)));
    const std::string path = folder + "/lexon_resources/zh_cn/" + c.file;
    if (c.content == "<missing>") {
      unlink(path.c_str());
    } else {
      zh_fixture::writeFile(path, c.content);
    }
    try {
      load(folder, [](const std::string&) {
        return std::make_unique<EchoEnglish>(std::make_shared<std::vector<std::string>>());
      });
      ADD_FAILURE() << c.file << " " << c.content.substr(0, 40) << " loaded";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  talvex_vfs_loader::setReadLimits(talvex_vfs_loader::ReadLimits());
  // A final line break and a CRLF line end load.
  const std::string folder = zh_fixture::writeResources(freshFolder("crlf"));
  zh_fixture::writeFile(folder + "/lexon_resources/zh_cn/zh_cn_pinyin.txt", "20320\tnǐ\r\n22909\thǎo");
  EXPECT_NO_THROW(load(folder, [](const std::string&) {
    return std::make_unique<EchoEnglish>(std::make_shared<std::vector<std::string>>());
  }));
  try {
    load("", {});
    ADD_FAILURE() << "empty path loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "data path must be provided");
  }
}

TEST(ZhRegistry, ZhCnIsRegisteredWithItsRealFactory) {
  const std::string folder = zh_fixture::writeResources(freshFolder("registry"));
  unsetenv("TALVEX_LEXON_STANDIN_ENGINE");
  lexon_InitOptions options{};
  options.dataPath = folder.c_str();
  lexon_InitializeEx(&options);
  EXPECT_TRUE(lexon::engines_manager::isEngineSupported("zh_cn"));
  // The Mandarin engine owns an American English engine read from the same
  // folder, which holds no English resources yet.
  try {
    lexon::engines_manager::loadLanguage("zh_cn");
    ADD_FAILURE() << "zh_cn loaded without its English engine";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "file does not exist");
  }
  EXPECT_EQ(lexon::engines_manager::getEngine("zh_cn"), nullptr);
  // With them, the default factory gives it the real English engine.
  lexon_fixtures::en_es::writeEnglish(folder, "en_us", false);
  {
    auto engine = load(folder);
    ASSERT_NE(engine->en_engine, nullptr);
    EXPECT_NE(dynamic_cast<lexon::en::EnUsEngine*>(engine->en_engine.get()), nullptr);
  }

  // With an English engine the exported calls reach the Mandarin engine; the
  // library's clean-up trims its phoneme string.
  lexon::engines_manager::registerEngine("zh_cn", [](const std::string& dataPath) -> std::unique_ptr<lexon::ILangEngine> {
    return load(dataPath, [](const std::string&) {
      return std::make_unique<EchoEnglish>(std::make_shared<std::vector<std::string>>());
    });
  });
  lexon_EnableLanguage("zh_cn");
  int err = -1;
  char* phonemes = lexon_PhoneticizeUTF8("你好，世界！", "zh_cn", &err);
  ASSERT_NE(phonemes, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(phonemes, "niC haoC _ shiD jieD");
  lexon_Free(phonemes);
  char* normalized = lexon_NormalizeUTF8("今天是2024年5月1日", "zh_cn", &err);
  ASSERT_NE(normalized, nullptr);
  EXPECT_STREQ(normalized, "今天是二零二四年五月一日");
  lexon_Free(normalized);
  lexon_Finalize();
}

}  // namespace
