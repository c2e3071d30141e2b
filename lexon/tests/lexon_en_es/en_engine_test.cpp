// The English engines over a small resource folder: loading and its errors,
// the stage order, the American and British letter-to-sound (article,
// capitals, pauses, the line-stop rule, part-of-speech charts), linking r and
// the exported functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "StringUtils.h"
#include "engines/en/EnEngine.h"
#include "fixtures/en_es_fixture.h"
#include "lexon.h"

namespace {

namespace fx = lexon_fixtures::en_es;
namespace fs = std::filesystem;
using lexon::EngineOutput;
using lexon::SuperStringU32;

struct Case {
  std::string input;
  std::string expected;
};

// One resource folder with every English variant, written once.
class EnFixture : public ::testing::Test {
protected:
  // Runs once before the tests of this suite. The folder must be written before the loaders run,
  // since path() reads dir_. The four engines are then shared, so a test that changes a resource
  // or a table works on a copy of the folder or on an engine of its own.
  static void SetUpTestSuite() {
    dir_ = new lexon_fixtures::ScratchDir();
    for (const char* variant : {"en_us", "en_uk"})
      for (bool ipa : {false, true}) fx::writeEnglish(dir_->path(), variant, ipa);
    // release() hands the engine over to the raw static pointer; TearDownTestSuite deletes it.
    us_ = lexon::en::load_en_us(path(), false).release();
    usIpa_ = lexon::en::load_en_us(path(), true).release();
    uk_ = lexon::en::load_en_uk(path(), false).release();
    ukIpa_ = lexon::en::load_en_uk(path(), true).release();
  }
  static void TearDownTestSuite() {
    delete us_;
    delete usIpa_;
    delete uk_;
    delete ukIpa_;
    delete dir_;
  }
  static std::string path() { return dir_->path().string(); }

  // Calls the letter-to-sound step directly, without the earlier stages of process(), so the cases
  // write the capitals marks &% and %& themselves and the results still hold dots and stress
  // marks. The default engine is looked up at each call, after the suite has set us_.
  static std::string us(const std::string& text, const lexon::en::EnUsEngine* engine = us_) {
    EngineOutput out;
    return lexon::en::us::textToPhones(engine, text, out);
  }
  static std::string uk(const std::string& text, const lexon::en::EnUkEngine* engine = uk_) {
    EngineOutput out;
    return lexon::en::uk::textToPhones(engine, text, out);
  }

  static lexon_fixtures::ScratchDir* dir_;
  static lexon::en::EnUsEngine* us_;
  static lexon::en::EnUsEngine* usIpa_;
  static lexon::en::EnUkEngine* uk_;
  static lexon::en::EnUkEngine* ukIpa_;
};

// The static members need these definitions outside the class; they stay null until SetUpTestSuite
// fills them.
lexon_fixtures::ScratchDir* EnFixture::dir_ = nullptr;
lexon::en::EnUsEngine* EnFixture::us_ = nullptr;
lexon::en::EnUsEngine* EnFixture::usIpa_ = nullptr;
lexon::en::EnUkEngine* EnFixture::uk_ = nullptr;
lexon::en::EnUkEngine* EnFixture::ukIpa_ = nullptr;

// Turns the outcome of a load into text that can be compared: the exception's message, or "loaded"
// when nothing was thrown. The engine itself is not kept.
std::string loadError(const std::string& dataPath, bool british, bool ipa) {
  try {
    if (british) lexon::en::load_en_uk(dataPath, ipa);
    else lexon::en::load_en_us(dataPath, ipa);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "loaded";
}

// The wording depends on which reader meets the gap: charts and special cases give no path, the
// tagger, lexicon and letter-name readers give the path between bars, and a missing model file is
// reported as empty. The charts and tagger files are required for British too, although its
// letter-to-sound has no part-of-speech step.
TEST_F(EnFixture, EachMissingResourceStopsLoadingWithItsReadersMessage) {
  struct Missing {
    std::string file;
    bool british;
    bool ipa;
    std::string message;
  };
  const std::vector<Missing> cases = {
      {"pos_resolve_chart.txt", false, false, "file does not exist"},
      {"verb_resolve_chart.txt", true, false, "file does not exist"},
      {"pos_tagger_weight.txt.bin", false, true,
       "file doesn't exist: |lexon_resources/en//pos_tagger_weight.txt.bin|"},
      {"pos_tagger_tagdict.txt", false, false, "file doesn't exist: |lexon_resources/en//pos_tagger_tagdict.txt|"},
      {"pos_tagger_classes.txt", true, true, "file doesn't exist: |lexon_resources/en//pos_tagger_classes.txt|"},
      {"en_us_lex_dict.txt.lexdict", false, false, "file doesn't exist: |lexon_resources/en/en_us_lex_dict.txt.lexdict|"},
      {"en_uk_ipa_lex_dict.txt.lexdict", true, true,
       "file doesn't exist: |lexon_resources/en/en_uk_ipa_lex_dict.txt.lexdict|"},
      {"en_us_ipa_crf.crf", false, true, "file is empty (vfs)"},
      {"en_uk_crf.crf", true, false, "file is empty (vfs)"},
      {"en_us_special_cases.txt", false, true, "file does not exist"},  // no IPA form of this file
      {"en_uk_special_cases.txt", true, false, "file does not exist"},
      {"en_us_letter_names.txt", false, false, "file doesn't exist: |lexon_resources/en/en_us_letter_names.txt|"},
      {"en_uk_ipa_letter_names.txt", true, true,
       "file doesn't exist: |lexon_resources/en/en_uk_ipa_letter_names.txt|"},
  };
  // A fresh copy for each case keeps exactly one file missing and leaves the shared folder whole
  // for the other tests.
  for (const Missing& c : cases) {
    lexon_fixtures::ScratchDir copy;
    fs::copy(dir_->path(), copy.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // remove returns true when it deleted something, so the message checked next is known to come
    // from a file the fixture really writes.
    ASSERT_TRUE(fs::remove(copy.path() / "lexon_resources" / "en" / c.file)) << c.file;
    EXPECT_EQ(loadError(copy.path().string(), c.british, c.ipa), c.message) << c.file;
  }
  EXPECT_EQ(loadError("", false, false), "data path must be provided");
  // The other variant does not need the files of the first.
  lexon_fixtures::ScratchDir copy;
  fs::copy(dir_->path(), copy.path(), fs::copy_options::recursive);
  fs::remove(copy.path() / "lexon_resources" / "en" / "en_us_ipa_crf.crf");
  EXPECT_EQ(loadError(copy.path().string(), false, false), "loaded");
}

TEST_F(EnFixture, LoadingFillsTheTablesAndSkipsShortRows) {
  lexon_fixtures::ScratchDir copy;
  fs::copy(dir_->path(), copy.path(), fs::copy_options::recursive);
  const fs::path en = copy.path() / "lexon_resources" / "en";
  // A second row for A (the later one wins), a row without a name and a
  // chart row without tags: the short rows are left out.
  fx::writeFile(en / "en_us_letter_names.txt", fx::readFile(en / "en_us_letter_names.txt") + "A\tAY\nQ\n");
  // The repeated "Mr." shows that the later row wins, and "lonely" has no second column, so the
  // table must end up with the single pair Mr. and master.
  fx::writeFile(en / "en_us_special_cases.txt", "Mr.\tmister\nMr.\tmaster\nlonely\n");
  fx::writeFile(en / "pos_resolve_chart.txt", fx::readFile(en / "pos_resolve_chart.txt") + "LONE\tlon\n");
  auto engine = lexon::en::load_en_us(copy.path().string(), false);
  EXPECT_EQ(engine->letter_names.at(SuperStringU32("A")), "AY");
  EXPECT_EQ(engine->letter_names.at(SuperStringU32("Q")), "kyu");
  // Still 26: the added A row replaced the value of an existing key, and the bare Q row neither
  // added a key nor cleared "kyu".
  EXPECT_EQ(engine->letter_names.size(), 26u);
  EXPECT_EQ(engine->special_cases, (std::map<std::string, std::string>{{"Mr.", "master"}}));
  // LONE has a pronunciation but no tags, so it must be absent from both the chart and the set of
  // words that send the lookup to the chart.
  EXPECT_EQ(engine->pos_resolve_chart.size(), 4u);
  EXPECT_EQ(engine->pos_resolve_words, (std::set<std::string>{"PRESENT", "RECORD"}));
  EXPECT_EQ(engine->verb_resolve_words, (std::set<std::string>{"READ"}));
  EXPECT_FALSE(engine->ipa);
  EXPECT_EQ(engine->the_before_vowel, "Di");
  EXPECT_EQ(engine->the_before_consonant, "DA");

  // The two forms of the article are fixed per engine at loading. The plain variants differ in the
  // consonant form alone (DA and DE), the IPA variants in the vowel form alone (ði and ðiː).
  const struct {
    const lexon::en::EnEngine* engine;
    const char* vowel;
    const char* consonant;
  } thes[] = {{us_, "Di", "DA"}, {usIpa_, "ði", "ðə"}, {uk_, "Di", "DE"}, {ukIpa_, "ðiː", "ðə"}};
  for (const auto& t : thes) {
    EXPECT_EQ(t.engine->the_before_vowel, t.vowel);
    EXPECT_EQ(t.engine->the_before_consonant, t.consonant);
  }
  EXPECT_TRUE(usIpa_->ipa);
  // Lexicon keys are in capitals, and the ipa flag chooses the dictionary: the same key CAT gives
  // kæt in one engine and kct in the other.
  EXPECT_EQ(*usIpa_->lexicon->at("CAT"), "kæt");
  EXPECT_EQ(*us_->lexicon->at("CAT"), "kct");
}

TEST_F(EnFixture, StagesAreRecordedInOrder) {
  // Keeps the stage names in the order they were recorded. The checks below also reach texts by
  // index, so adding or moving a stage shifts those indexes.
  auto names = [](const EngineOutput& out) {
    std::vector<std::string> result;
    for (const auto& [name, text] : out.debug) result.push_back(name);
    return result;
  };
  const EngineOutput american = us_->process("The cat.");
  EXPECT_EQ(names(american),
            (std::vector<std::string>{"eg_preprocessed", "eg_normalized", "eg_phonemes", "eg_phoneticized"}));
  EXPECT_EQ(american.phonemes, "DA kct");
  EXPECT_EQ(std::get<1>(american.debug[1]), "The cat ,");  // debug texts are stripped
  // British records its raw "phonemes" before "eg_phonemes"; the IPA engine puts "linking_r"
  // between the two.
  EXPECT_EQ(names(uk_->process("The cat.")),
            (std::vector<std::string>{"eg_preprocessed", "eg_normalized", "phonemes", "eg_phonemes", "eg_phoneticized"}));
  const EngineOutput britishIpa = ukIpa_->process("Far away, far town.");
  EXPECT_EQ(names(britishIpa), (std::vector<std::string>{"eg_preprocessed", "eg_normalized", "phonemes", "linking_r",
                                                         "eg_phonemes", "eg_phoneticized"}));
  // The first far stands before ə and keeps its ɹ; the second stands before t and loses it in the
  // linking_r stage. Dots and stress are still there at this point, and the pause from the final
  // full stop is already gone.
  EXPECT_EQ(std::get<1>(britishIpa.debug[2]), "fɑːɹ ə.ˈweɪ _ fɑːɹ taʊn");
  EXPECT_EQ(std::get<1>(britishIpa.debug[3]), "fɑːɹ ə.ˈweɪ _ fɑː taʊn");
  EXPECT_EQ(britishIpa.phonemes, "fɑːɹ əweɪ _ fɑː taʊn");
  // The dots and hashes of pronunciations, and the primary stress, go at the end.
  EXPECT_EQ(usIpa_->process("hello world").phonemes, "həloʊ wɝld");
  EXPECT_EQ(std::get<1>(usIpa_->process("hello world").debug[2]), "hə.ˈloʊ wɝld");
}

// Preprocessing replaces inside words and minds the case: FALSE holds ALS and becomes F, "eigh el
// es", E, while "als" stays. Small "mnd" becomes MND, but "Mnd" does not. Postprocessing drops
// dots, hashes and the primary stress mark and keeps the secondary one.
TEST_F(EnFixture, PreAndPostProcessing) {
  const std::vector<Case> pre = {
      {"FALSE", "Feigh el esE"}, {"als", "als"}, {"Mnd", "Mnd"}, {"amnda", "aMNDa"}, {"MND", "MND"},
      {"ALSALS", "eigh el eseigh el es"}};
  for (const Case& c : pre) EXPECT_EQ(lexon::en::preprocessText(c.input), c.expected) << c.input;
  const std::vector<Case> post = {
      {"h.ə#lo", "həlo"}, {"ˈhə.ˌloʊ", "həˌloʊ"}, {"..##", ""}, {"abc", "abc"}};
  for (const Case& c : post) EXPECT_EQ(lexon::en::postprocessPhonemes(c.input), c.expected) << c.input;
}

// The choice rests on how the next pronunciation begins, not on its spelling, so the same word can
// differ by engine: eight is "et" in the plain alphabet and takes DA, but "eɪt" in IPA and takes
// ði. Early, which begins with a stress mark, takes the consonant form in both IPA variants.
TEST_F(EnFixture, TheTakesItsFormFromTheNextPronunciation) {
  const std::vector<Case> american = {
      {"the apple", "Di cpAl"},
      {"the cat", "DA kct"},
      {"the owl", "Di Wl"},             // "." is looked past, and dropped from the front
      {"the eight", "DA et"},           // "e" is not a talvexbet vowel
      {"the , apple", "DA _ cpAl"},     // the pause is the next word
      {"apple the", "cpAl DA"},         // last word of the line
      {"the\napple", "DA\ncpAl"},       // the next line does not count
      {"The. apple", "Di cpAl"},        // one final mark goes, case is ignored
      {"THE cat", "DA kct"},
      {"&%THE%& cat", "tieCi kct"},     // a capitals word is not the article
  };
  for (const Case& c : american) EXPECT_EQ(us(c.input), c.expected) << c.input;
  const std::vector<Case> americanIpa = {
      {"the apple", "ði æ.pəl"}, {"the eight", "ði eɪt"}, {"the early", "ðə ˈɝ.li"}, {"the cat", "ðə kæt"}};
  for (const Case& c : americanIpa) EXPECT_EQ(us(c.input, usIpa_), c.expected) << c.input;
  // Owl shows a difference between the variants: British also looks past the leading dot to choose
  // Di, but keeps the dot in the result.
  const std::vector<Case> british = {{"the apple", "Di cpAl"}, {"the owl", "Di .Wl"}, {"the eight", "DE et"},
                                     {"the", "DE"}};
  for (const Case& c : british) EXPECT_EQ(uk(c.input), c.expected) << c.input;
  const std::vector<Case> britishIpa = {{"the apple", "ðiː æ.pəl"}, {"the early", "ðə ˈɜː.li"},
                                        {"the owl", "ðiː .aʊl"}, {"the town", "ðə taʊn"}};
  for (const Case& c : britishIpa) EXPECT_EQ(uk(c.input, ukIpa_), c.expected) << c.input;
}

TEST_F(EnFixture, TheArticleAAloneHasItsOwnReadingInAmericanEnglish) {
  for (const char* text : {"a", "A", "&%A%&"}) {
    EXPECT_EQ(us(text), "e") << text;
    EXPECT_EQ(us(text, usIpa_), "ə") << text;
  }
  // The special reading needs the article to be the whole text. With a word after it, "a" gets
  // what the model gives for it.
  EXPECT_EQ(us("a cat"), us_->crf->process("a") + " kct");
}

// Marked NASA gives its lexicon reading, while BBC is joined from letter names: bi, bi, si. The
// marks matter: &%US%& gives yu and Es, but bare US is read as the word, As, and so are small
// letters inside marks.
TEST_F(EnFixture, CapitalsAreReadFromTheLexiconOrSpelled) {
  const std::vector<Case> american = {
      {"&%NASA%&", "ncsA"},  {"&%BBC%&", "bibisi"}, {"&%US%&", "yuEs"},   {"&%AM%& &%PM%&", "eEm piEm"},
      {"US", "As"},          {"&%us%&", "As"},           {"&%BBC%&, cat", "bibisi kct"}};
  for (const Case& c : american) EXPECT_EQ(us(c.input), c.expected) << c.input;
  EXPECT_EQ(us("&%US%& &%AM%& &%PM%&", usIpa_), "juːɛs eɪɛm piːɛm");
  EXPECT_EQ(uk("&%BBC%& &%US%&", ukIpa_), "bibisi juːɛs");
  EXPECT_EQ(uk("&%NASA%&"), "ncsA");
}

TEST_F(EnFixture, ALetterWithoutANameIsSkipped) {
  // Loaded for this test alone, because erasing names from a shared engine would change the
  // results of other tests.
  auto engine = lexon::en::load_en_us(path(), false);
  engine->letter_names.erase(SuperStringU32("B"));
  EXPECT_EQ(us("&%BBC%& cat", engine.get()), "si kct");
  auto british = lexon::en::load_en_uk(path(), false);
  // With no names at all the marked word yields nothing, and no second blank is left where it
  // stood.
  british->letter_names.clear();
  EXPECT_EQ(uk("cat &%BBC%& cat", british.get()), "kct kct");
}

// A lone full stop has no pronunciation, so the words after it on that line are lost, whereas
// empty marks are passed over. A comma standing alone becomes the pause "_", one attached to a
// word does not, and pauses at either end are trimmed. Line breaks between lines stay, even around
// an empty line; a final one goes.
TEST_F(EnFixture, AWordNoSourceCoversEndsItsLine) {
  const std::vector<Case> cases = {
      {"one . two", "wAn"},
      {"one &% two", "wAn tu"},
      {"one %& two", "wAn tu"},
      {"one\ttwo three", ""},            // a TAB inside a word: no key, the line ends at once
      {"one . two\nthree", "wAn\nTri"},  // only its own line
      {"hello , world", "hAlo _ wRld"},
      {"hello, world", "hAlo wRld"},
      {", hello ,", "hAlo"},
      {"x\n\ny", us_->crf->process("x") + "\n\n" + us_->crf->process("y")},
      {"one\n", "wAn"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(us(c.input), c.expected) << c.input;
  // The same table serves British. The expected sounds of x and y come from the American model, so
  // this also needs both models to agree on those letters.
  for (const Case& c : cases) EXPECT_EQ(uk(c.input), c.expected) << c.input;
}

// Capitals without marks are not spelled out: bat, Bat and BAT all give the model's reading of
// "bat". The last check shows the article taking its form from a model reading as it does from a
// lexicon entry.
TEST_F(EnFixture, MissingWordsGoToTheModelInLowerCase) {
  const std::string bat = us_->crf->process("bat");
  EXPECT_EQ(us("bat Bat BAT, cat"), bat + " " + bat + " " + bat + " kct");
  EXPECT_EQ(bat, fx::toySpelling("bat", fx::soundsEn(false)));
  EXPECT_EQ(uk("the mix", ukIpa_), "ðə " + ukIpa_->crf->process("mix"));
}

// The same spelling must come out differently within one text, as in "the record and to record",
// so the reading is chosen per word from its tag. Marked READ bypasses the charts and is spelled:
// ar, i, e, di.
TEST_F(EnFixture, PartOfSpeechChartsChooseThePronunciation) {
  const std::vector<Case> cases = {
      {"I read the book", "Y rEd DA bUk"},    // past verb after "I": verb chart, second row
      {"we will read", "wi wIl rid"},         // base verb: first row
      {"the record", "DA rEkRd"},             // noun
      {"to record", "tu rIkOrd"},             // verb: second row of the POS chart
      {"the present", "DA prEzAnt"},
      {"to present", "tu prIzEnt"},
      {"the record and to record", "DA rEkRd cnd tu rIkOrd"},
      {"&%READ%&", "ariedi"},                 // a capitals word is not looked up in the charts
  };
  for (const Case& c : cases) EXPECT_EQ(us(c.input), c.expected) << c.input;
  // The British engines have no part-of-speech step: chart words without a
  // lexicon entry go to the model.
  EXPECT_EQ(uk("to record"), "tu " + uk_->crf->process("record"));
}

// Noun tags fold to NON and verb tags to VRB, whatever follows the first two letters. Other tags
// come back unchanged, including a lone N or V and the empty tag.
TEST(EnTags, UniversalTagset) {
  const std::vector<Case> cases = {{"NN", "NON"}, {"NNS", "NON"}, {"NNP", "NON"}, {"VB", "VRB"}, {"VBD", "VRB"},
                                   {"VBZ", "VRB"}, {"JJ", "JJ"},  {"N", "N"},     {"", ""},       {"V", "V"}};
  for (const Case& c : cases) EXPECT_EQ(lexon::en::us::universal_tagset(c.input), c.expected) << c.input;
}

// A second mark anywhere keeps the first in place: ".kæt" loses its dot, ".kæ.t" keeps both, and
// ".." is left alone.
TEST(EnTokens, LeadingMarkGoesOnlyWhenItIsTheOnlyOne) {
  const std::vector<Case> cases = {{".kæt", "kæt"}, {"#kæt", "kæt"}, {".kæ.t", ".kæ.t"}, {"kæ.t", "kæ.t"},
                                   {".", ""},       {"..", ".."},     {"abc", "abc"}};
  for (const Case& c : cases) {
    SuperStringU32 token(c.input.c_str());
    EXPECT_EQ(StringUtils::u32_to_u8(lexon::en::us::remove_dotshashes_from_start(token)), c.expected) << c.input;
  }
  SuperStringU32 empty;
  // An empty token is an error, not an empty result, so callers must have at least one character.
  EXPECT_THROW(lexon::en::us::remove_dotshashes_from_start(empty), std::range_error);
}

// What counts is the first character of the next word: a listed consonant drops the ɹ, while a
// vowel, a pause, another ɹ or a stress mark keeps it, even when a consonant follows the stress.
// Before a line break it stays as well; at the end of the text it goes. The blank after a dropped
// ɹ remains.
TEST(EnLinkingR, FinalRIsDroppedBeforeConsonantsAndAtTheEnd) {
  const std::vector<Case> cases = {
      {"fɑːɹ əweɪ", "fɑːɹ əweɪ"},
      {"fɑːɹ taʊn", "fɑː taʊn"},
      {"ə fɑːɹ", "ə fɑː"},
      {"fɑːɹ _ əweɪ", "fɑːɹ _ əweɪ"},
      {"fɑːɹ ɹəʊd", "fɑːɹ ɹəʊd"},
      {"fɑːɹz ɹɛd", "fɑːɹz ɹɛd"},
      {"ɹ taʊn", " taʊn"},
      {"a ɹ", "a "},
      {"mɔːɹ\nmɔːɹ", "mɔːɹ\nmɔː"},
      {"fɑːɹ ˈtaʊn", "fɑːɹ ˈtaʊn"},
      {"fɑːɹ ɡəʊ", "fɑː ɡəʊ"},
      {"fɑːɹ gəʊ", "fɑːɹ gəʊ"},   // ASCII g is not in the list
      {"fɑːɹ rəʊd", "fɑː rəʊd"},  // the plain r is
      {"", ""},
  };
  for (const Case& c : cases) {
    const SuperStringU32 text(c.input.c_str());
    EXPECT_EQ(StringUtils::u32_to_u8(lexon::en::uk::LinkingR(text)), c.expected) << c.input;
  }
}

TEST_F(EnFixture, ExportedFunctionsReachTheRealEngines) {
  lexon_InitOptions options{};
  // Named strings hold the folder paths because dataPath is a bare pointer; the characters must
  // outlive the calls that read it.
  const std::string folder = path();
  options.dataPath = folder.c_str();
  lexon_InitializeEx(&options);
  for (const char* name : {"en_us", "en_us_ipa", "en_uk", "en_uk_ipa"}) {
    ASSERT_TRUE(lexon_IsLanguageSupported(name));
    lexon_EnableLanguage(name);
  }
  const struct {
    const char* language;
    const char* text;
    const char* expected;
  } cases[] = {
      {"en_us", "Hello world.", "hAlo wRld"},
      {"en_us", "I read the book. We will read it.", "Y rEd DA bUk _ wi wIl rid It"},
      {"en_us_ipa", "The apple, the eight.", "ði æpəl _ ði eɪt"},
      {"en_uk", "The cat", "DE kct"},
      {"en_uk_ipa", "The car is far away.", "ðə kɑːɹ ɪz fɑːɹ əweɪ"},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the call itself wrote the 0. The returned string belongs to the
    // caller and goes back through lexon_Free.
    int err = -1;
    char* phonemes = lexon_PhoneticizeUTF8(c.text, c.language, &err);
    ASSERT_NE(phonemes, nullptr) << c.language << ": " << c.text;
    EXPECT_EQ(err, 0);
    EXPECT_STREQ(phonemes, c.expected) << c.language << ": " << c.text;
    lexon_Free(phonemes);
  }
  lexon_Finalize();

  // Without the English resources the language stays unloaded.
  lexon_fixtures::ScratchDir empty;
  const std::string emptyFolder = empty.path().string();
  options.dataPath = emptyFolder.c_str();
  lexon_InitializeEx(&options);
  // Enabling gives no result to check here, so the failed load is seen at the next request: a null
  // string and error 1.
  lexon_EnableLanguage("en_us");
  int err = -1;
  EXPECT_EQ(lexon_PhoneticizeUTF8("Hello", "en_us", &err), nullptr);
  EXPECT_EQ(err, 1);
  lexon_Finalize();
}

}  // namespace
