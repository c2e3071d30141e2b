/*
 * Turns a list of context predicates into a probability for each outcome. eval maps the predicates
 * to context numbers, lets the prior set the starting scores, adds each context's weights, then
 * exponentiates and normalises. The caller's buffer serves as both working space and result.
 */
#include "CMaxEntModel.h"

#include <algorithm>
#include <cmath>

namespace lexon::he_il {

UniformPrior::UniformPrior(int32_t numberOfOutcomes)
    : numberOfOutcomes_(numberOfOutcomes), logPrior_(std::log(1.0 / numberOfOutcomes)) {}

void UniformPrior::logPrior(std::vector<double>& distribution, const std::vector<int32_t>& predicates) {
  logPrior(distribution, predicates, std::vector<float>());
}

void UniformPrior::logPrior(std::vector<double>& distribution, const std::vector<int32_t>&,
                            const std::vector<float>&) {
  for (int32_t o = 0; o < numberOfOutcomes_ && static_cast<size_t>(o) < distribution.size(); ++o)
    distribution[o] = logPrior_;
}

void UniformPrior::setLabels(const std::vector<std::u16string>& outcomeLabels, const std::vector<std::u16string>&) {
  numberOfOutcomes_ = static_cast<int32_t>(outcomeLabels.size());
  logPrior_ = std::log(1.0 / numberOfOutcomes_);
}

std::vector<double> CMaxEntModel::eval(const std::vector<std::u16string>& predicates,
                                       std::vector<double>& buffer) const {
  const int32_t n = numberOfOutcomes;
  if (n > 0 && buffer.size() < static_cast<size_t>(n)) buffer.resize(static_cast<size_t>(n));

  std::vector<int32_t> indices;
  indices.reserve(predicates.size());
  for (const std::u16string& predicate : predicates) {
    // An unknown predicate keeps its place as -1, which the scoring loop skips.
    auto it = predicateIndex.find(predicate);
    indices.push_back(it != predicateIndex.end() ? it->second : -1);
  }
  // UniformPrior assigns rather than adds, so scores left from an earlier call are wiped. Without
  // a prior, the buffer's present content is the starting score.
  if (prior) prior->logPrior(buffer, indices, std::vector<float>());
  if (n <= 0) return buffer;

  std::vector<int32_t> counts(static_cast<size_t>(n), 0);
  for (const int32_t k : indices) {
    if (k < 0 || static_cast<size_t>(k) >= contexts.size()) continue;
    const CContext& context = contexts[static_cast<size_t>(k)];
    const size_t pairs = std::min(context.outcomes.size(), context.parameters.size());
    for (size_t j = 0; j < pairs; ++j) {
      const int32_t o = context.outcomes[j];
      if (o < 0 || o >= n) continue;  // the loader refuses such models
      // Counts how many weights reached this outcome; only the correction term below uses it.
      ++counts[o];
      buffer[o] += context.parameters[j];
    }
  }

  const bool correct = correctionParameter != 0.0 && !std::isnan(correctionParameter);
  double sum = 0.0;
  for (int32_t o = 0; o < n; ++o) {
    double v = buffer[o] * constantInverse;
    if (correct) v += (1.0 - static_cast<double>(counts[o]) / correctionConstant) * correctionParameter;
    buffer[o] = std::exp(v);
    sum += buffer[o];
  }
  // Scales the first n slots to sum to 1: exponentials 3 and 1 give 0.75 and 0.25. Slots beyond n
  // are not touched by this loop.
  const double reciprocal = 1.0 / sum;
  for (int32_t o = 0; o < n; ++o) buffer[o] *= reciprocal;
  return buffer;
}

}  // namespace lexon::he_il
