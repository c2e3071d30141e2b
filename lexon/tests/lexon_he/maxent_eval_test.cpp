// Probabilities of the maximum-entropy model for a list of predicates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>

#include "G2P/CMaxEntModel.h"

using namespace lexon::he_il;

namespace {

// Two outcomes; predicate "p" adds 1.0 to outcome 0, "q" adds 0.5 to both.
std::unique_ptr<CMaxEntModel> model(double correctionConstant, double correctionParameter) {
  auto m = std::make_unique<CMaxEntModel>();
  m->predicateIndex = {{u"p", 0}, {u"q", 1}};
  m->outcomeNames = {u"N", u"V"};
  // Positions match predicateIndex: "p" selects the first context, "q" the second. Each context
  // pairs its parameters with the outcome numbers they apply to.
  m->contexts = {CContext({1.0}, {0}), CContext({0.5, 0.5}, {0, 1})};
  m->numberOfOutcomes = 2;
  m->correctionConstant = correctionConstant;
  // Set by hand along with the constant; the two have to stay reciprocal for the expected values
  // below to hold.
  m->constantInverse = 1.0 / correctionConstant;
  m->correctionParameter = correctionParameter;
  m->prior = std::make_unique<UniformPrior>(2);
  return m;
}

}  // namespace

TEST(MaxEntEval, GisArithmetic) {
  const auto corrected = model(2.0, 0.1);
  const auto plain = model(2.0, 0.0);
  const auto notANumber = model(2.0, std::numeric_limits<double>::quiet_NaN());
  struct Case {
    const char* what;
    // Refers to the models above without owning them, so they must outlive the table.
    const CMaxEntModel& m;
    std::vector<std::u16string> predicates;
    double first, second;
  };
  // The correction is weighted by 1 - count / constant, where count is how many parameters reached
  // that outcome. With "p" given twice, outcome 0 gets (ln 0.5 + 2) / 2 + (1 - 2/2) * 0.1 and
  // outcome 1 gets ln 0.5 / 2 + 0.1. The difference is 0.9, and 1 / (1 + exp(-0.9)) is about
  // 0.7109.
  const Case cases[] = {
      // ((ln 0.5 + 1) / 2 + (1 - 1/2) * 0.1) against (ln 0.5 / 2 + 0.1), normalised.
      {"one predicate with correction", *corrected, {u"p"}, 0.6106392339492219, 0.389360766050778},
      {"a repeated predicate counts twice", *corrected, {u"p", u"unknown", u"p"}, 0.7109495026250039,
       0.28905049737499605},
      {"no known predicate", *corrected, {u"x", u"y"}, 0.5, 0.5},
      {"no predicate at all", *plain, {}, 0.5, 0.5},
      {"without correction", *plain, {u"p"}, 1.0 / (1.0 + std::exp(-0.5)), 1.0 / (1.0 + std::exp(0.5))},
      {"correction parameter not a number counts as 0", *notANumber, {u"p"}, 1.0 / (1.0 + std::exp(-0.5)),
       1.0 / (1.0 + std::exp(0.5))},
      {"shared predicate moves nothing", *plain, {u"q"}, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    std::vector<double> buffer(2, 0.0);
    const std::vector<double> result = c.m.eval(c.predicates, buffer);
    // Stops the test here on a wrong size, since the next lines index both elements.
    ASSERT_EQ(result.size(), 2u) << c.what;
    EXPECT_NEAR(result[0], c.first, 1e-12) << c.what;
    EXPECT_NEAR(result[1], c.second, 1e-12) << c.what;
    EXPECT_EQ(result, buffer) << c.what;
    EXPECT_NEAR(result[0] + result[1], 1.0, 1e-12) << c.what;
  }

  // The result is the whole buffer; a buffer shorter than the outcomes is
  // grown rather than written past.
  std::vector<double> longer(4, 9.0);
  // The leading 9.0s are overwritten, so old buffer contents do not enter the result; entries past
  // the two outcomes keep their value.
  EXPECT_EQ(plain->eval({}, longer), (std::vector<double>{0.5, 0.5, 9.0, 9.0}));
  std::vector<double> shorter;
  EXPECT_EQ(plain->eval({u"q"}, shorter), (std::vector<double>{0.5, 0.5}));
}

TEST(MaxEntEval, UniformPrior) {
  UniformPrior prior(4);
  // One entry more than the prior has outcomes: the first four become ln(1/4) and the fifth stays
  // 1.0.
  std::vector<double> distribution(5, 1.0);
  prior.logPrior(distribution, {});
  EXPECT_EQ(distribution, (std::vector<double>{std::log(0.25), std::log(0.25), std::log(0.25), std::log(0.25), 1.0}));

  // The first list sets the number of outcomes. An empty one gives 0 and a log prior of ln(1/0),
  // which is infinity, yet no entry is filled with it below.
  prior.setLabels({}, {u"p"});
  EXPECT_EQ(prior.NumberOfOutcomes(), 0);
  EXPECT_EQ(prior.LogPrior(), std::numeric_limits<double>::infinity());
  std::vector<double> untouched(2, 3.0);
  prior.logPrior(untouched, {}, {});
  EXPECT_EQ(untouched, (std::vector<double>{3.0, 3.0}));
}
