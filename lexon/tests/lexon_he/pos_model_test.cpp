// The part-of-speech manifest and the binary GIS model reader.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "CPOSModel.h"
#include "he_fixtures.h"

using namespace lexon::he_il;
using namespace he_fixtures;

namespace {

// Feeds manifest text and model bytes to the CPOSModel constructor and checks the parsed result or
// the exception text. A PosModelSpec holds small valid values that a test can change before write
// turns them into bytes. Good input is checked through Manifest and Model, bad input through
// modelError. The fields depend on each other: the patterns fix how many predicates and parameters
// the bytes must hold.
PosModelSpec twoPatternModel() {
  PosModelSpec spec;
  spec.correctionConstant = 3;
  spec.correctionParameter = 0.125;
  spec.outcomes = {"N", "V", "A", "\xD7\xA9"};  // the last is a Hebrew letter
  spec.patterns = {"2 0 3", "0 1", "1 2"};
  spec.predicates = {"w=a", "w=b", "w=c"};
  // The count follows from the patterns, predicates times outcomes: 2*2 + 0*1 + 1*1 = 5. Changing
  // a pattern's size needs a matching change here.
  spec.parameters = {0.5, -0.5, 1.5, 2.5, 3.5};
  return spec;
}

// Turns a loading exception into its message so that tests can compare text. The manifest is
// empty, which leaves the outcome to the model bytes.
std::string modelError(const std::string& bytes) {
  try {
    CPOSModel model(view(std::string()), view(bytes));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(PosManifest, KeyValueLines) {
  using Map = std::map<std::u16string, std::u16string>;
  struct Case {
    std::string text;
    Map expected;
  };
  // Lines split at the first equals sign, so "a==b" gives the value "=b", and spaces around the
  // sign stay. Carriage returns at the line end are dropped, even two of them. A repeated key
  // keeps its last value.
  const Case cases[] = {
      {"context=2\r\nlowercase=true", {{u"context", u"2"}, {u"lowercase", u"true"}}},
      {"context=2\nlowercase=true\n", {{u"context", u"2"}, {u"lowercase", u"true"}}},
      {"a==b", {{u"a", u"=b"}}},
      {"a = b", {{u"a ", u" b"}}},
      {"=x\r\r\n", {{u"", u"x"}}},
      {"# c=d\nno sign\n\n\r\nk=1\nk=2", {{u"k", u"2"}}},
      {"tag=\xD7\xA9\xD7\x9D", {{u"tag", u"\u05E9\u05DD"}}},
  };
  const std::string model = twoPatternModel().write();
  for (const Case& c : cases) EXPECT_EQ(CPOSModel(view(c.text), view(model)).Manifest(), c.expected) << c.text;
}

TEST(PosModelReader, BuildsTheModelFromPatterns) {
  const std::string bytes = twoPatternModel().write();
  const CPOSModel pos(view(std::string("k=v")), view(bytes));
  const CMaxEntModel& m = *pos.Model();
  EXPECT_EQ(m.outcomeNames, (std::vector<std::u16string>{u"N", u"V", u"A", u"\u05E9"}));
  EXPECT_EQ(m.numberOfOutcomes, 4);
  EXPECT_EQ(m.correctionConstant, 3.0);
  EXPECT_DOUBLE_EQ(m.constantInverse, 1.0 / 3.0);
  EXPECT_EQ(m.correctionParameter, 0.125);
  EXPECT_EQ(m.modelType, 0);
  EXPECT_EQ(m.predicateIndex, (std::map<std::u16string, int32_t>{{u"w=a", 0}, {u"w=b", 1}, {u"w=c", 2}}));
  // "2 0 3": two predicates with outcomes 0 and 3; "0 1": none; "1 2": one.
  ASSERT_EQ(m.contexts.size(), 3u);
  // Parameters are dealt out in file order, one per outcome: the first predicate takes 0.5 and
  // -0.5, the second 1.5 and 2.5, the third 3.5.
  EXPECT_EQ(m.contexts[0].parameters, (std::vector<double>{0.5, -0.5}));
  EXPECT_EQ(m.contexts[0].outcomes, (std::vector<int32_t>{0, 3}));
  EXPECT_EQ(m.contexts[1].parameters, (std::vector<double>{1.5, 2.5}));
  EXPECT_EQ(m.contexts[2].parameters, (std::vector<double>{3.5}));
  EXPECT_EQ(m.contexts[2].outcomes, (std::vector<int32_t>{2}));
  // The cast gives null for another kind of prior, and the assertion then ends the test before the
  // pointer is used.
  const auto* prior = dynamic_cast<const UniformPrior*>(m.prior.get());
  ASSERT_NE(prior, nullptr);
  EXPECT_EQ(prior->NumberOfOutcomes(), 4);
  EXPECT_DOUBLE_EQ(prior->LogPrior(), std::log(0.25));
}

TEST(PosModelReader, PatternNumbersAndRepeatedLabels) {
  PosModelSpec spec;
  spec.outcomes = {"N", "V"};
  // Pieces before a space count even when empty (0); a trailing empty piece
  // does not.
  spec.patterns = {"1  1", "1 1 "};
  spec.predicates = {"w=x", "w=x"};
  // The first pattern has one predicate with outcomes 0 and 1, so it takes two values; the second
  // takes one.
  spec.parameters = {7.0, 8.0, 9.0};
  const std::string bytes = spec.write();
  const CPOSModel pos(view(std::string()), view(bytes));
  const CMaxEntModel& m = *pos.Model();
  EXPECT_EQ(m.contexts[0].outcomes, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(m.contexts[1].outcomes, (std::vector<int32_t>{1}));
  EXPECT_EQ(m.predicateIndex.at(u"w=x"), 0);  // the first position stays
}

TEST(PosModelReader, RefusesBrokenModels) {
  const std::string lengthMessage = "cannot create std::vector larger than max_size()";
  struct Case {
    const char* what;
    std::function<void(PosModelSpec&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"another model type", [](PosModelSpec& s) { s.type = "QN"; }, "Non-GIS model types are not supported"},
      {"correction constant 0", [](PosModelSpec& s) { s.correctionConstant = 0; },
       "The model's correction constant is 0"},
      {"positive infinity", [](PosModelSpec& s) { s.correctionParameter = HUGE_VAL; }, "The number is positive infinity"},
      {"negative infinity", [](PosModelSpec& s) { s.parameters[4] = -HUGE_VAL; }, "The number is negative infinity"},
      {"empty pattern", [](PosModelSpec& s) { s.patterns[1] = ""; }, lengthMessage},
      {"outcome beyond the labels", [](PosModelSpec& s) { s.patterns[2] = "1 4"; },
       "The model's outcome pattern names an outcome that does not exist"},
      {"negative outcome", [](PosModelSpec& s) { s.patterns[2] = "1 -1"; },
       "The model's outcome pattern names an outcome that does not exist"},
      {"more predicates than records", [](PosModelSpec& s) { s.predicates.push_back("w=d"); },
       "The model's predicate count differs from its parameter records"},
      {"fewer predicates than records", [](PosModelSpec& s) { s.predicates.pop_back(); },
       "The model's predicate count differs from its parameter records"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's damage does not reach the next.
    PosModelSpec spec = twoPatternModel();
    c.change(spec);
    EXPECT_EQ(modelError(spec.write()), c.message) << c.what;
  }

  const std::string full = twoPatternModel().write();
  // Every shorter length must fail alike, even a cut inside a number or string. The full length is
  // left out because it loads.
  for (size_t cut = 0; cut < full.size(); ++cut) EXPECT_EQ(modelError(full.substr(0, cut)), "Read Error") << cut;

  // Counts beyond the file and negative counts, written over the outcome
  // count that follows the type, constant and parameter (17 bytes).
  struct Raw {
    int32_t count;
    std::string message;
  };
  for (const Raw& r : {Raw{0x7FFFFFFF, "Read Error"}, Raw{-1, lengthMessage}}) {
    // The count fills bytes 17 to 20, so the tail resumes at 21 and the other fields keep their
    // places.
    std::string bytes = full.substr(0, 17) + BigEndianWriter().int32(r.count).bytes + full.substr(21);
    EXPECT_EQ(modelError(bytes), r.message) << r.count;
  }
  // A pattern count of 0 with no predicates is a model without parameters.
  PosModelSpec empty = twoPatternModel();
  // All three are cleared together: without patterns there are no records, and a predicate name
  // left behind would break the count match.
  empty.patterns.clear();
  empty.predicates.clear();
  empty.parameters.clear();
  EXPECT_EQ(modelError(empty.write()), "no error");
  // A parameter count beyond the file: one pattern claiming many predicates.
  PosModelSpec many = twoPatternModel();
  many.patterns = {"100000000 0 1 2 3"};
  // The claimed 100000000 predicates are compared with the three names before their parameters are
  // read; otherwise the data would run out first.
  EXPECT_EQ(modelError(many.write()), "The model's predicate count differs from its parameter records");
  many.predicates.assign(3, "p");
  // The three names now match, but 3 predicates with 4 outcomes need 12 values and the file holds
  // 5.
  many.patterns = {"3 0 1 2 3"};
  EXPECT_EQ(modelError(many.write()), "Read Error");
  // A string count with the top bit set.
  EXPECT_EQ(modelError(BigEndianWriter().int16(-3).bytes), lengthMessage);
}
