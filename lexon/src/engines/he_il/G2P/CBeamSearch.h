#pragma once
// Beam search over tag sequences with the maximum-entropy model.
#include <cstdint>
#include <string>
#include <vector>

#include "CMaxEntModel.h"
#include "CPosContextFeatures.h"

namespace lexon::he_il {

// One candidate tag sequence; its score is the sum of the natural logarithms
// of its tags' probabilities.
class CSequence {
public:
  CSequence() = default;
  // This sequence followed by the outcome with its probability.
  CSequence Extend(const std::u16string& outcome, double probability) const;

  double score = 0.0;
  std::vector<std::u16string> tags;
  std::vector<double> probabilities;
};

// Binary heap, best score first, with a soft capacity: an element worse than
// the worst one accepted so far is dropped once the heap is full, but an
// element at least as good is always inserted, so the heap can grow past its
// capacity.
template <typename T>
class CListHeap {
public:
  explicit CListHeap(int32_t capacity) : capacity_(capacity) {}

  void add(const T& element);
  // Throws std::runtime_error("Heap Underflow") when empty.
  T extract();
  size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  void clear() {
    elements_.clear();
    hasWorst_ = false;
  }
  const std::vector<T>& elements() const { return elements_; }

private:
  std::vector<T> elements_;
  int32_t capacity_;
  T worst_{};
  bool hasWorst_ = false;
};

class CBeamSearch {
public:
  // Neither pointer is owned; both must outlive the search.
  CBeamSearch(int32_t beamSize, const CPosContextFeatures* contextGenerator, const CMaxEntModel* model);

  // At most numberOfSequences sequences, best first, each with one tag per
  // word; extensions whose score is not above minimumSequenceScore are
  // dropped. Writes the probability buffer, so one search serves one call at
  // a time.
  std::vector<CSequence> bestSequences(int numberOfSequences, const std::vector<std::u16string>& words,
                                       double minimumSequenceScore);

  const std::vector<double>& Probabilities() const { return probabilities_; }

private:
  int32_t beamSize_;
  const CPosContextFeatures* contextGenerator_;
  const CMaxEntModel* model_;
  std::vector<double> probabilities_;
};

// The tagger record: the model (borrowed), its own context generator and a
// beam search of width 3 over both.
class CMaxEntPosTagger {
public:
  explicit CMaxEntPosTagger(const CMaxEntModel* model);
  CMaxEntPosTagger(const CMaxEntPosTagger&) = delete;
  CMaxEntPosTagger& operator=(const CMaxEntPosTagger&) = delete;

  CBeamSearch& BeamSearch() { return beamSearch_; }

private:
  const CMaxEntModel* model_;
  CPosContextFeatures contextGenerator_;
  int32_t beamSize_ = 3;
  CBeamSearch beamSearch_;
};

using CPOSTagger = CMaxEntPosTagger;

}  // namespace lexon::he_il
