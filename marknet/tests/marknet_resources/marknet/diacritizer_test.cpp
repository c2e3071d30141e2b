// The Hebrew diacritiser around TorchScript fixture modules scripted for the
// test (scripts/torchscript-fixtures.py, "marknet_pointer*"). The pointer
// answers per token id: point class id % 29, shin class id % 2, and marks 0,
// 1 and 2 when the id is a multiple of 3, 5 and 7; the tokenizer.json written
// here picks each letter's classes through its id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../../engine/tests/model/VoiceArchiveFixture.h"
#include "../../../../lumivox_tts/tests/TorchScriptFixtures.h"
#include "NativeDiacritizer.h"
#include "ResourceFixtures.h"

using marknettest::Form;
using mkn::NativeDiacritizer;
using mkn::ResourceFileRef;

namespace {

const char* const kModelPath = "marknet_resources/dictabert-char-menaked/model_f16.pt";
const char* const kTokenizerPath = "marknet_resources/dictabert-char-menaked/tokenizer.json";

// Letters come first, points and marks after. kMaqaf (U+05BE) and kMeteg (U+05BD) both lie in the
// range U+05B0..U+05C7 that stripPoints works on, but only the meteg survives it; kOle (U+05AB)
// lies below that range.
constexpr uint32_t kAlef = 0x05D0, kBet = 0x05D1, kGimel = 0x05D2, kShin = 0x05E9, kDalet = 0x05D3;
constexpr uint32_t kDagesh = 0x05BC, kSheva = 0x05B0, kHatafSegol = 0x05B1, kQubuts = 0x05BB;
constexpr uint32_t kOle = 0x05AB, kMeteg = 0x05BD, kMaqaf = 0x05BE, kShinDot = 0x05C1;

// alef 32: sheva. bet 30: class 1 (nothing), marks 0 and 1. gimel 42: class
// 13 (U+05BA), marks 0 and 2, an even shin class that it must not show.
// shin 16: dagesh and hataf segol, shin dot. dalet 300: beyond the model's
// 256 ids, which makes the model fail.
const char* const kTokenizerJson =
    R"({"model": {"vocab": {"[UNK]": 0, "[CLS]": 1, "[SEP]": 2, " ": 6, "a": 7, "1": 8, "[": 9,)"
    R"( "\u05d0": 32, "\u05d1": 30, "\u05d2": 42, "\u05e9": 16, "\u05d3": 300}}})";

std::string u8(std::initializer_list<uint32_t> cps) {
  std::string out;
  for (uint32_t c : cps) mkn::appendUtf8(c, out);
  return out;
}

// A fixture is fetched on first use and kept for the whole process. The reference stays valid
// while other fixtures are added, because a std::map does not move its nodes on insertion.
const std::string& fixtureBytes(const std::string& name) {
  static std::map<std::string, std::string> cache;
  auto hit = cache.find(name);
  if (hit == cache.end()) hit = cache.emplace(name, torchscriptfixtures::bytes(name)).first;
  return hit->second;
}

// Members are destroyed in reverse order, so the diacritizer and the archive go before tmp, the
// folder that holds the archive's files. Keep tmp declared first.
struct Loaded {
  marknettest::TempFolder tmp;
  std::unique_ptr<marknettest::Archive> archive;
  NativeDiacritizer diacritizer;
  bool ok = false;
  std::string log;

  Loaded(Form form, marknettest::Entries entries) {
    archive = marknettest::openArchive(tmp, "res", form, entries);
    ResourceFileRef model(archive->root, kModelPath);
    ResourceFileRef tokenizer(archive->root, kTokenizerPath);
    // Only the output of load is captured, so log can be compared as a whole. Google Test allows
    // one stderr capture at a time, so a Loaded must not be built, nor run called, inside another
    // capture.
    testing::internal::CaptureStderr();
    ok = diacritizer.load(model, tokenizer);
    log = testing::internal::GetCapturedStderr();
  }
  explicit Loaded(const std::string& fixture, Form form = Form::Zip)
      : Loaded(form, {{kModelPath, fixtureBytes(fixture)}, {kTokenizerPath, kTokenizerJson}}) {}

  // Diacritizes text and replaces *runLog with what that one call printed. With a null runLog the
  // output is still captured but dropped.
  std::string run(const std::string& text, std::string* runLog = nullptr) {
    testing::internal::CaptureStderr();
    std::string out = diacritizer.diacritize(text);
    const std::string printed = testing::internal::GetCapturedStderr();
    if (runLog) *runLog = printed;
    return out;
  }
};

// tokens includes the two special tokens around the text, so a single letter is logged as
// seq_len=3.
std::string inferenceLine(size_t tokens) {
  return "NativeDiacritizer: running inference (seq_len=" + std::to_string(tokens) + ")... done\n";
}

}  // namespace

class Diacritizer : public ::testing::Test {
protected:
  // Runs once, before the first test of this suite, and names the fixtures the suite's tests load.
  // A test that uses a further fixture should add it here.
  static void SetUpTestSuite() {
    torchscriptfixtures::prepare(
        {"marknet_pointer", "marknet_pointer_no_shin", "marknet_pointer_flat_shin", "marknet_pointer_of_ids",
         "lumivox_echo4"});
  }
};

// The log also pins the order of loading: the tokenizer first, then the model.
TEST_F(Diacritizer, LoadsFromEveryFormInFloat32) {
  for (Form form : {Form::Folder, Form::Zip, Form::Memory}) {
    Loaded l("marknet_pointer", form);
    ASSERT_TRUE(l.ok) << marknettest::formName(form) << l.log;
    EXPECT_EQ(l.log, "CharTokenizer: loaded 9 vocab entries from " + std::string(kTokenizerPath) +
                         "\nNativeDiacritizer: loaded model (fp32 CPU mode) from " + kModelPath + "\n");
    EXPECT_TRUE(l.diacritizer.loaded);
    EXPECT_FALSE(l.diacritizer.module.is_training());
    // the half-precision tables of the module and of its submodule
    int tensors = 0;
    for (const auto& buffer : l.diacritizer.module.named_buffers(/*recurse=*/true)) {
      EXPECT_EQ(buffer.value.scalar_type(), at::kFloat) << buffer.name;
      ++tensors;
    }
    // Counting the buffers keeps the loop above from passing without having looked at any.
    EXPECT_EQ(tensors, 3);
    // Alef has id 32, and 32 % 29 = 3 is the class of the sheva. 32 is no multiple of 3, 5 or 7,
    // so no mark follows.
    EXPECT_EQ(l.run(u8({kAlef})), u8({kAlef, kSheva}));
  }
}

TEST_F(Diacritizer, WritesThePredictedPoints) {
  Loaded l("marknet_pointer");
  ASSERT_TRUE(l.ok) << l.log;
  struct Case {
    std::string input;
    std::string expected;
  };
  // The classes follow from the ids. Bet: 30 % 29 = 1, and 30 is a multiple of 3 and 5, giving ole
  // and meteg. Gimel: 42 % 29 = 13, and 42 is a multiple of 3 and 7, giving ole and "|". Shin: 16
  // % 29 = 16, with 16 % 2 = 0 for the shin dot. Each letter is followed by its dot, its point and
  // then marks 0, 1 and 2. In the fourth case the predicted meteg comes before the old one, which
  // is copied as a character of its own.
  const Case cases[] = {
      {u8({kAlef}), u8({kAlef, kSheva})},
      // class 1 leaves the letter bare, the marks still come
      {u8({kBet}), u8({kBet, kOle, kMeteg})},
      // the shin dot comes before the point; gimel gets no dot
      {u8({kShin, kGimel}), u8({kShin, kShinDot, kDagesh, kHatafSegol, kGimel, 0x05BA, kOle}) + "|"},
      // old points go (maqaf too), a meteg stays and may get another
      {u8({kBet, kQubuts, kMeteg, kMaqaf, kAlef, kDagesh}), u8({kBet, kOle, kMeteg, kMeteg, kAlef, kSheva})},
      // everything but Hebrew letters is copied, in place
      {"a1 [x](/" + u8({0x0283, 0x02C8, kAlef}) + "/) ₪€" + u8({0x1F600}),
       "a1 [x](/" + u8({0x0283, 0x02C8, kAlef, kSheva}) + "/) ₪€" + u8({0x1F600})},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string log;
    EXPECT_EQ(l.run(c.input, &log), c.expected) << c.input;
    // The expected length comes from the tokenizer itself, which counts the text after its points
    // are removed. Empty input still runs the model, on the two special tokens alone.
    const size_t tokens = l.diacritizer.tokenizer.encode(c.input).ids.size();
    EXPECT_EQ(log, inferenceLine(tokens)) << c.input;
  }
}

// The inputs hold what stripping or decoding would alter: points, a maqaf and malformed UTF-8. The
// explicit length 2 keeps the zero byte and the x behind it, which a plain C string would lose.
TEST_F(Diacritizer, UnloadedReturnsTheInputByteForByte) {
  NativeDiacritizer empty;
  for (const std::string& text : {std::string(), u8({kShin, kShinDot, kDagesh, kMaqaf}) + "\xFF\xD7 a",
                                 std::string("\0x", 2)}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(empty.diacritize(text), text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // This goes through the process-wide instance, so it tests the unloaded path only while no other
  // test leaves that instance loaded.
  EXPECT_EQ(mkn::diacritize("x" + u8({kSheva})), "x" + u8({kSheva}));
}

// 2046 characters and the two special tokens make a sequence of 2048, the longest accepted here.
TEST_F(Diacritizer, RefusesMoreThan2046Characters) {
  Loaded l("marknet_pointer");
  ASSERT_TRUE(l.ok) << l.log;
  std::string pointed, expected;
  for (int i = 0; i < 2046; ++i) {
    pointed += u8({kAlef, kQubuts});  // the old points do not count
    expected += u8({kAlef, kSheva});
  }
  std::string log;
  EXPECT_EQ(l.run(pointed, &log), expected);
  EXPECT_EQ(log, inferenceLine(2048));

  // One more letter makes 2047 characters after stripping, although the input holds 4094 code
  // points. The refusal comes before any inference line is printed, and the input is returned with
  // its old points still in place.
  const std::string tooLong = pointed + u8({kBet, kQubuts});
  EXPECT_EQ(l.run(tooLong, &log), tooLong);
  EXPECT_EQ(log, "NativeDiacritizer: input too long (2047 chars), max 2046\n");
}

// The tokenizer is loaded before the model, so the first two cases print nothing about the model
// even though a good one is present. Where libtorch words the error, only the start of the log is
// compared.
TEST_F(Diacritizer, FailedLoads) {
  const std::string model = fixtureBytes("marknet_pointer");
  struct Case {
    const char* name;
    marknettest::Entries entries;
    std::string logPrefix;  // the whole log when exact
    bool exact;
  };
  const Case cases[] = {
      {"no tokenizer", {{kModelPath, model}}, "", true},
      {"no vocab", {{kModelPath, model}, {kTokenizerPath, "{}"}},
       "CharTokenizer: 'vocab' not found in " + std::string(kTokenizerPath) + "\n", true},
      {"no model", {{kTokenizerPath, kTokenizerJson}},
       "CharTokenizer: loaded 9 vocab entries from " + std::string(kTokenizerPath) +
           "\nNativeDiacritizer: failed to load model: can't open file\n", true},
      {"not a model", {{kModelPath, "not a TorchScript archive"}, {kTokenizerPath, kTokenizerJson}},
       "CharTokenizer: loaded 9 vocab entries from " + std::string(kTokenizerPath) +
           "\nNativeDiacritizer: failed to load model: ", false},
      // a module calling an operator this library does not have
      {"unknown operator", {{kModelPath, fixtureBytes("lumivox_echo4")}, {kTokenizerPath, kTokenizerJson}},
       "CharTokenizer: loaded 9 vocab entries from " + std::string(kTokenizerPath) +
           "\nNativeDiacritizer: failed to load model: ", false},
  };
  for (Form form : {Form::Folder, Form::Zip}) {
    for (const auto& c : cases) {
      Loaded l(form, c.entries);
      EXPECT_FALSE(l.ok) << c.name;
      EXPECT_FALSE(l.diacritizer.loaded) << c.name;
      // rfind with position 0 can match only at the start, so a result of 0 means that the log
      // begins with the prefix.
      if (c.exact) EXPECT_EQ(l.log, c.logPrefix) << c.name;
      else EXPECT_EQ(l.log.rfind(c.logPrefix, 0), 0u) << c.name << l.log;
      // The pointed letter shows that a failed load leaves diacritize returning its input with the
      // old points, not a stripped copy.
      const std::string text = u8({kAlef, kQubuts});
      EXPECT_EQ(l.run(text), text) << c.name;
    }
  }
}

// Each limit is set to the exact size of its file, so a file of just that size must load and one
// byte more must be refused. The added byte is a space or a zero at the end, which leaves the
// content before it unchanged.
TEST_F(Diacritizer, TokenizerAndModelAreHeldToTheLimitsOfTheirKinds) {
  namespace ldr = talvex_vfs_loader;
  const std::string model = fixtureBytes("marknet_pointer");
  const std::string tokenizer = kTokenizerJson;
  ldr::ReadLimits limits;
  limits.tableBytes = tokenizer.size();
  limits.modelBytes = model.size();
  const std::string loadedLines = "CharTokenizer: loaded 9 vocab entries from " + std::string(kTokenizerPath) + "\n";
  struct Case {
    const char* what;
    marknettest::Entries entries;
    std::string log;
  };
  const Case cases[] = {
      {"both at their limits", {{kModelPath, model}, {kTokenizerPath, tokenizer}},
       loadedLines + "NativeDiacritizer: loaded model (fp32 CPU mode) from " + kModelPath + "\n"},
      {"tokenizer past the table limit", {{kModelPath, model}, {kTokenizerPath, tokenizer + " "}},
       "CharTokenizer: cannot read " + std::string(kTokenizerPath) + ": file too large (vfs)\n"},
      {"model past the model limit", {{kModelPath, model + std::string(1, '\0')}, {kTokenizerPath, tokenizer}},
       loadedLines + "NativeDiacritizer: failed to load model: file too large (vfs)\n"},
  };
  // The limits apply to every later read in the process until they are set back below. Checks
  // between the two calls should be EXPECT, since a failing ASSERT would return early and leave
  // the small limits to the tests that follow.
  ldr::setReadLimits(limits);
  for (Form form : {Form::Folder, Form::Zip}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " as " + marknettest::formName(form));
      Loaded l(form, c.entries);
      EXPECT_EQ(l.log, c.log);
      // Success is expected only when both entries are the unpadded originals. Every case holds
      // both paths, so at() finds them.
      EXPECT_EQ(l.ok, c.entries.at(kModelPath) == model && c.entries.at(kTokenizerPath) == tokenizer);
      EXPECT_EQ(l.diacritizer.loaded, l.ok);
    }
  }
  ldr::setReadLimits(ldr::ReadLimits());
}

TEST_F(Diacritizer, ModelRecordsPastTheInflateRatioAreRefusedBeforeLibtorch) {
  // A model whose extra record of zeros inflates about a thousand times past
  // its compressed bytes: libtorch would load the model, the record unused;
  // it is refused for its ratio before libtorch reads it.
  const std::string model = modeltest::withZeroRecord(fixtureBytes("marknet_pointer"), "archive/data/zeros", 6u << 20);
  // The record is 6 MiB (6291456 bytes) of zeros, yet the archive may grow by less than 64 KiB.
  // That puts the ratio above 96 to 1 and shows that the record really was stored compressed.
  ASSERT_LT(model.size(), fixtureBytes("marknet_pointer").size() + (64u << 10));
  for (Form form : {Form::Folder, Form::Zip}) {
    SCOPED_TRACE(marknettest::formName(form));
    Loaded l(form, {{kModelPath, model}, {kTokenizerPath, kTokenizerJson}});
    EXPECT_FALSE(l.ok);
    EXPECT_FALSE(l.diacritizer.loaded);
    // The text searched for stops before the compressed size, which depends on the compressor.
    EXPECT_NE(l.log.find("\"archive/data/zeros\" declares 6291456 bytes from "), std::string::npos) << l.log;
    EXPECT_NE(l.log.find("NativeDiacritizer: failed to load model: file inflates beyond the allowed ratio (vfs)\n"),
              std::string::npos)
        << l.log;
  }
}

// A loaded diacritizer answers a second load with true and does not look at the files it is given:
// this archive holds neither of them, and still nothing is printed.
TEST_F(Diacritizer, LoadsOnce) {
  Loaded l("marknet_pointer");
  ASSERT_TRUE(l.ok) << l.log;
  marknettest::TempFolder tmp;
  auto empty = marknettest::openArchive(tmp, "empty", Form::Folder, {{"x.txt", "x"}});
  ResourceFileRef model(empty->root, kModelPath), tokenizer(empty->root, kTokenizerPath);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(l.diacritizer.load(model, tokenizer));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The process-wide instance, loaded and emptied again.
  auto archive = marknettest::openArchive(tmp, "res", Form::Zip,
                                          {{kModelPath, fixtureBytes("marknet_pointer")},
                                           {kTokenizerPath, kTokenizerJson}});
  ResourceFileRef model2(archive->root, kModelPath), tokenizer2(archive->root, kTokenizerPath);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(mkn::loadDiacritizer(model2, tokenizer2));
  EXPECT_EQ(mkn::diacritize(u8({kAlef})), u8({kAlef, kSheva}));
  testing::internal::GetCapturedStderr();
  // Assigning a fresh object unloads the process-wide instance. Without it, later tests in this
  // process that expect mkn::diacritize to return its input would get points instead.
  mkn::diacritizer = NativeDiacritizer();
  EXPECT_EQ(mkn::diacritize(u8({kAlef})), u8({kAlef}));
}

// The log shows how far each call got. In the first two cases the model call itself fails, so
// "done" is missing from the inference line; in the last two the call finishes and its output is
// rejected afterwards. The text here has three characters once its point is removed, hence
// seq_len=5.
TEST_F(Diacritizer, ModelFailuresReturnTheInput) {
  struct Case {
    const char* fixture;
    std::string input;
    std::string logStart;
    std::string logContains;
  };
  const std::string text = u8({kBet, kQubuts, ' ', kAlef});
  const Case cases[] = {
      // an operation fails inside the module (an id beyond its table)
      {"marknet_pointer", u8({kDalet, kQubuts}),
       "NativeDiacritizer: running inference (seq_len=3)...\nNativeDiacritizer: std error: ",
       "Class values must be smaller than num_classes"},
      // a module that takes other arguments: the call itself is refused
      {"marknet_pointer_of_ids", text,
       "NativeDiacritizer: running inference (seq_len=5)...\nNativeDiacritizer: inference error: ", "input_ids"},
      {"marknet_pointer_no_shin", text, inferenceLine(5) + "NativeDiacritizer: inference error: malformed model output: ",
       "lacks shin_logits"},
      {"marknet_pointer_flat_shin", text, inferenceLine(5) + "NativeDiacritizer: inference error: malformed model output: ",
       "shin_logits has shape [5, 2], expected [1, 5, 2]"},
  };
  for (const auto& c : cases) {
    Loaded l(c.fixture);
    ASSERT_TRUE(l.ok) << l.log;
    std::string log;
    // The input comes back with its old qubuts, although the model was given the text without it.
    EXPECT_EQ(l.run(c.input, &log), c.input) << c.fixture;
    EXPECT_EQ(log.rfind(c.logStart, 0), 0u) << c.fixture << "\n" << log;
    EXPECT_NE(log.find(c.logContains), std::string::npos) << c.fixture << "\n" << log;
    EXPECT_EQ(log.back(), '\n');
  }
}

// applyPoints is called directly with made-up classes, so no model or fixture is needed.
TEST(ApplyPoints, ShinDotsOnlyOnShinAndClassesOutsideTheTables) {
  NativeDiacritizer d;
  const std::string text = u8({kShin, kGimel, kShin, kAlef});
  // offsets as the tokenizer gives them, with the two special tokens
  const std::vector<std::pair<int32_t, int32_t>> offsets = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 0}};
  // Every vector has one value per token, special tokens included: four letters and two special
  // tokens make six.
  const std::vector<int> none(6, 0);
  // Point classes end at 28, so 29 and -1 write nothing. The first shin takes class 3, the sheva.
  const std::vector<int> points = {0, 3, 0, 29, -1, 0};
  // Class 1 is the dot U+05C2, written for the first shin but not for the gimel. The second shin
  // has class 2, outside the table, and stays bare. The 1 on each special token must have no
  // effect.
  const std::vector<int> shins = {1, 1, 1, 2, 0, 1};
  EXPECT_EQ(d.applyPoints(text, offsets, points, shins, none, none, none),
            u8({kShin, 0x05C2, kSheva, kGimel, kShin, kAlef}));
  // a merged run of unsupported characters writes nothing of its own; the
  // next copy writes it unchanged
  const std::string mixed = u8({kAlef, 0x1F600, 0x1F601, kBet});
  // Class 28 writes a dagesh and U+05C7, class 27 only U+05C7. The token for the two emoji also
  // has class 28 and all three marks set, and none of that may appear; bet then adds "|" for its
  // mark 2.
  EXPECT_EQ(d.applyPoints(mixed, {{0, 0}, {0, 1}, {1, 3}, {3, 4}, {0, 0}}, {0, 28, 28, 27, 0}, {0, 0, 0, 0, 0},
                          {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 1, 1, 0}),
            u8({kAlef, kDagesh, 0x05C7, 0x1F600, 0x1F601, kBet, 0x05C7}) + "|");
}
