// The Brazilian Portuguese engine over the resources lexon-make-fixture
// writes: loading and the error of each missing resource, the letter-to-sound
// step (lexicon, letter names, CRF model, phoneme code table) and a sentence
// through lexon_PhoneticizeUTF8.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "StringUtils.h"
#include "engines/pt/pt_engine.h"
#include "lexicon.h"
#include "lexon.h"

namespace {

namespace fs = std::filesystem;
using lexon::SuperStringU32;
using lexon::pt::BasePtEngine;

// A resources folder written by the build's fixture generator; removed with the object.
class PtResources {
public:
  PtResources() {
    std::string pattern = (fs::temp_directory_path() / "lexon-pt-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const char* bin = std::getenv("TALVEX_BIN_DIR");
    const std::string command = "'" + std::string(bin ? std::string(bin) : std::string(TALVEX_BINARY_DIR) + "/bin") + "/lexon-make-fixture' '" +
                                path_.string() + "' pt_br";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error("the fixture generator failed: " + command);
  }
  ~PtResources() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }
  void remove(const std::string& relative) const { fs::remove(path_ / "lexon_resources" / "pt" / relative); }

private:
  fs::path path_;
};

std::string loadError(const std::string& dataPath, bool ipa) {
  try {
    lexon::pt::load_pt_br(dataPath, ipa);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<loaded>";
}

TEST(PtEngine, EachMissingResourceFailsTheLoadWithItsOwnError) {
  EXPECT_EQ(loadError("", false), "data path must be provided");
  struct Case {
    const char* missing;
    const char* plainError;  // "pt_br"
    const char* ipaError;    // "pt_br_ipa"
  };
  const Case cases[] = {
      {nullptr, "<loaded>", "<loaded>"},
      {"pt_crf.crf", "file is empty (vfs)", "<loaded>"},
      {"pt_ipa_crf.crf", "<loaded>", "file is empty (vfs)"},
      {"pt_phonemes_dict.txt", "file does not exist", "file does not exist"},  // shared by both
      {"pt_lex_dict.txt.lexdict", "file doesn't exist: |lexon_resources/pt/pt_lex_dict.txt.lexdict|", "<loaded>"},
      {"pt_ipa_lex_dict.txt.lexdict", "<loaded>",
       "file doesn't exist: |lexon_resources/pt/pt_ipa_lex_dict.txt.lexdict|"},
      {"pt_br_letter_names.txt", "file doesn't exist: |lexon_resources/pt/pt_br_letter_names.txt|", "<loaded>"},
      {"pt_br_ipa_letter_names.txt", "<loaded>",
       "file doesn't exist: |lexon_resources/pt/pt_br_ipa_letter_names.txt|"},
  };
  for (const Case& c : cases) {
    PtResources resources;
    if (c.missing) resources.remove(c.missing);
    const char* label = c.missing ? c.missing : "(none)";
    EXPECT_EQ(loadError(resources.path(), false), c.plainError) << "missing " << label;
    EXPECT_EQ(loadError(resources.path(), true), c.ipaError) << "missing " << label;
  }
}

TEST(PtEngine, ProcessNormalisesAndCodesTheSentence) {
  PtResources resources;
  auto engine = lexon::pt::load_pt_br(resources.path(), false);
  EXPECT_EQ(engine->language, "pt_br");
  const lexon::EngineOutput out = engine->process("Olá, mundo! Tchau e café às 10:30.");
  EXPECT_EQ(out.normalized, "Olá, mundo! Tchau e café às dez horas e trinta minutos.");
  EXPECT_TRUE(out.debug.empty());
  // "olá" and "mundo" from the lexicon ("u~" coded "U"), "e" from the letter
  // names ("E", not the lexicon's "i"), "Q" of "café" coded as "é", the
  // numbers' words from the CRF model; each pause "_" between spaces.
  const std::string& p = out.phonemes;
  EXPECT_EQ(p.rfind("ola _  mUdu _  Caw E kafé ", 0), 0u) << p;
  EXPECT_EQ(p.substr(p.size() - 4), " _  ") << p;
  EXPECT_NO_THROW(StringUtils::u8_to_u32(p)) << "the phoneme string is valid UTF-8";

  auto ipa = lexon::pt::load_pt_br(resources.path(), true);
  EXPECT_EQ(ipa->language, "pt_br");
  EXPECT_EQ(ipa->process("olá mundo e").phonemes, "ola mUdu E ");  // "ũ" coded through the shared table
}

// An engine over hand-made tables and the fixture's CRF model.
class PtPhoneticize : public ::testing::Test {
protected:
  struct Engine : BasePtEngine {
    lexon::EngineOutput process(const std::string&) const override { return {}; }
  };

  void SetUp() override {
    auto loaded = lexon::pt::load_pt_br(resources_.path(), false);
    engine_.crf = std::move(loaded->crf);
    engine_.language = "pt_br";
    engine_.lexicon = std::make_shared<lexon::CombinedLexicon>();
    engine_.lexicon->lexicons.push_back(lexon::VectorLexicon::load({{"onu", "O n u"}, {"a\tb", "a b"},
                                                                     {"tia", "tS i a"}, {"x", "t S ? a"}}));
    lexon::pt::fillPhonemeCodes(engine_.phonemeCodes, {{U"t", U"t"},
                                                        {U"S", U"S"},
                                                        {U"tS", U"C"},
                                                        {U"a", U"a"},
                                                        {U"i", U"i"},
                                                        {U"O", U"o"},
                                                        {U"n", U"n"},
                                                        {U"u", U"u"},
                                                        {U"b", U"b"}});
  }

  std::string phoneticize(const char32_t* text) const { return lexon::pt::phoneticize(&engine_, SuperStringU32(text)); }

  PtResources resources_;
  Engine engine_;
};

TEST_F(PtPhoneticize, PiecesPausesAndCoding) {
  struct Case {
    const char32_t* text;
    const char* expected;
  };
  const Case cases[] = {
      {U"ONU", "onu "},                // looked up in lower case
      {U"onu, onu", "onu _  onu "},    // the comma leaves an empty piece after the pause
      {U"tia", "Cia "},                // the two-character symbol first
      {U"x", "Ca "},                   // "tS" across two symbols; "?" is not in the table
      {U"a\tb", "ab "},                // a tab inside a lower-case piece stays part of it
      {U"", " "},                      // one empty piece
      {U"onu!onu?", "onu _ onu _  "},  // "!" and "?" are pauses too
      {U"ONU   ONU", "onu   onu "},    // empty pieces between spaces
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phoneticize(c.text), c.expected) << StringUtils::u32_to_u8(c.text);
  }
}

TEST_F(PtPhoneticize, CodeTableRows) {
  std::map<SuperStringU32, char> codes;
  lexon::pt::fillPhonemeCodes(codes, {{U"a", U"x"},
                                      {U"b", U"y", U"z"},  // three columns: ignored
                                      {U"c"},              // one column: ignored
                                      {U"a", U"w"},        // a later row wins
                                      {U"e", U"ɐ"},        // low eight bits of U+0250
                                      {U"é", U"é"}});
  EXPECT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes.at(SuperStringU32(U"a")), 'w');
  EXPECT_EQ(codes.at(SuperStringU32(U"e")), 'P');
  EXPECT_EQ(static_cast<unsigned char>(codes.at(SuperStringU32(U"é"))), 0xE9);
  EXPECT_EQ(codes.count(SuperStringU32(U"b")), 0u);
  EXPECT_EQ(codes.count(SuperStringU32(U"c")), 0u);

  // A code from 0x80 on comes out as the one character with that number.
  engine_.phonemeCodes[SuperStringU32(U"a")] = static_cast<char>(0xE9);
  EXPECT_EQ(phoneticize(U"onu a"), "onu é ");
}

TEST_F(PtPhoneticize, CodeTableFileLinesAreTrimmedBeforeTheTab) {
  // " k\tq " is trimmed to "k\tq"; "m \tr" keeps the space in its key.
  const fs::path table = fs::path(resources_.path()) / "lexon_resources" / "pt" / "pt_phonemes_dict.txt";
  {
    std::ofstream out(table, std::ios::trunc);
    out << " o\tq \nn \tr\nu\tu\n";
  }
  auto engine = lexon::pt::load_pt_br(resources_.path(), false);
  EXPECT_EQ(engine->phonemeCodes.size(), 3u);
  EXPECT_EQ(engine->phonemeCodes.at(SuperStringU32(U"o")), 'q');
  EXPECT_EQ(engine->phonemeCodes.count(SuperStringU32(U"n ")), 1u);
  EXPECT_EQ(engine->phonemeCodes.count(SuperStringU32(U"n")), 0u);
  EXPECT_EQ(lexon::pt::phoneticize(engine.get(), SuperStringU32(U"olá")), "q ");  // only "o" is coded
}

TEST(PtEngine, PostprocessRemovesPointsAndHashes) {
  EXPECT_EQ(lexon::pt::postprocessPhonemes("a.b#c"), "abc");
  EXPECT_EQ(lexon::pt::postprocessPhonemes("..##"), "");
}

TEST(PtEngine, SentenceThroughTheExportedFunctions) {
  PtResources resources;
  const std::string dataPath = resources.path();
  lexon_InitOptions options{};
  lexon_InitializeOptions(&options);
  options.dataPath = dataPath.c_str();
  lexon_InitializeEx(&options);
  lexon_EnableLanguage("pt_br");
  lexon_EnableLanguage("pt_br_ipa");

  int err = -1;
  char* phonemes = lexon_PhoneticizeUTF8("Olá, mundo! Tchau e café.", "pt_br", &err);
  ASSERT_NE(phonemes, nullptr);
  EXPECT_EQ(err, 0);
  // The library-wide clean-up joins the spaces and drops the final pause.
  EXPECT_EQ(std::string(phonemes), "ola _ mUdu _ Caw E kafé");
  lexon_Free(phonemes);

  char* normalized = lexon_NormalizeUTF8("O 1º de 3 em 15/03/2020.", "pt_br", &err);
  ASSERT_NE(normalized, nullptr);
  EXPECT_EQ(std::string(normalized), "O primeiro de três em quinze de março de dois mil e vinte.");
  lexon_Free(normalized);

  phonemes = lexon_PhoneticizeUTF8("olá e", "pt_br_ipa", &err);
  ASSERT_NE(phonemes, nullptr);
  EXPECT_EQ(std::string(phonemes), "ola E");
  lexon_Free(phonemes);

  // A money amount beyond 64 bits is read digit by digit; the rest of the text stays.
  normalized = lexon_NormalizeUTF8("Tenho R$ 99999999999999999999 hoje.", "pt_br", &err);
  ASSERT_NE(normalized, nullptr);
  EXPECT_EQ(err, 0);
  std::string nines;
  for (int i = 0; i < 20; ++i) nines += "nove ";
  EXPECT_EQ(std::string(normalized), "Tenho " + nines + "reais hoje.");
  lexon_Free(normalized);
  phonemes = lexon_PhoneticizeUTF8("R$ 99999999999999999999", "pt_br", &err);
  EXPECT_NE(phonemes, nullptr);
  EXPECT_EQ(err, 0);
  lexon_Free(phonemes);
  lexon_Finalize();
}

}  // namespace
