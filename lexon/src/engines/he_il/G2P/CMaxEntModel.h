#pragma once
// Maximum-entropy (GIS) model: scores every outcome (tag) for a list of
// context predicates.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lexon::he_il {

// The parameters of one predicate: weight j belongs to outcome outcomes[j].
class CContext {
public:
  CContext() = default;
  CContext(const std::vector<double>& parameters, const std::vector<int32_t>& outcomes)
      : parameters(parameters), outcomes(outcomes) {}

  std::vector<double> parameters;
  std::vector<int32_t> outcomes;
};

class Prior {
public:
  virtual ~Prior() = default;
  virtual void logPrior(std::vector<double>& distribution, const std::vector<int32_t>& predicates) = 0;
  virtual void logPrior(std::vector<double>& distribution, const std::vector<int32_t>& predicates,
                        const std::vector<float>& values) = 0;
  virtual void setLabels(const std::vector<std::u16string>& outcomeLabels,
                         const std::vector<std::u16string>& predicateLabels) = 0;
};

// Every outcome gets ln(1 / number of outcomes).
class UniformPrior : public Prior {
public:
  UniformPrior() = default;
  explicit UniformPrior(int32_t numberOfOutcomes);
  void logPrior(std::vector<double>& distribution, const std::vector<int32_t>& predicates) override;
  void logPrior(std::vector<double>& distribution, const std::vector<int32_t>& predicates,
                const std::vector<float>& values) override;
  void setLabels(const std::vector<std::u16string>& outcomeLabels,
                 const std::vector<std::u16string>& predicateLabels) override;

  int32_t NumberOfOutcomes() const { return numberOfOutcomes_; }
  double LogPrior() const { return logPrior_; }

private:
  int32_t numberOfOutcomes_ = 0;
  double logPrior_ = 0.0;
};

class AbstractModel {
public:
  virtual ~AbstractModel() = default;

  std::map<std::u16string, int32_t> predicateIndex;
  std::vector<std::u16string> outcomeNames;
  std::vector<CContext> contexts;
  int32_t numberOfOutcomes = 0;
  double correctionConstant = 0.0;
  double constantInverse = 0.0;
  double correctionParameter = 0.0;
  std::unique_ptr<Prior> prior;
  int32_t modelType = 0;
};

class CMaxEntModel : public AbstractModel {
public:
  // The probability of each outcome for the predicates (unknown ones are
  // ignored, repeated ones count each time), written into the buffer, which
  // is first grown to the number of outcomes when shorter; returns a copy of
  // the whole buffer.
  std::vector<double> eval(const std::vector<std::u16string>& predicates, std::vector<double>& buffer) const;

  const std::u16string& GetOutcome(int32_t index) const { return outcomeNames.at(static_cast<size_t>(index)); }
};

}  // namespace lexon::he_il
