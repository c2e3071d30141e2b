/*
 * Finds the most probable tag sequences for a list of words, one word at a time. For each word the
 * best sequences are taken from one heap, the model rates every outcome in the context of the tags
 * chosen so far, and the extended sequences go into a second heap; the two then change places.
 * Scores are sums of logarithms, so a heap keeps the highest score in front. The probability
 * buffer is shared by all the steps and overwritten by each evaluation.
 */
#include "CBeamSearch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace lexon::he_il {

CSequence CSequence::Extend(const std::u16string& outcome, double probability) const {
  CSequence extended = *this;
  extended.tags.push_back(outcome);
  extended.probabilities.push_back(probability);
  // A probability of 0 makes the score minus infinity, which is above no minimum, so bestSequences
  // drops such a sequence.
  extended.score += std::log(probability);
  return extended;
}

template <typename T>
void CListHeap<T>::add(const T& element) {
  if (!hasWorst_) {
    worst_ = element;
    hasWorst_ = true;
  } else if (worst_.score > element.score) {
    // With capacity 3 and scores -1, -2 and -3 stored, -4 is dropped here, while -2.5 beats the
    // worst score and becomes a fourth element.
    if (elements_.size() >= static_cast<size_t>(std::max(capacity_, 0))) return;
    worst_ = element;
  }
  elements_.push_back(element);
  size_t i = elements_.size() - 1;
  // Moves smaller parents down into the gap until the element's place is found. Equal scores do
  // not move.
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!(element.score > elements_[parent].score)) break;
    elements_[i] = std::move(elements_[parent]);
    i = parent;
  }
  elements_[i] = element;
}

template <typename T>
T CListHeap<T>::extract() {
  if (elements_.empty()) throw std::runtime_error("Heap Underflow");
  T result = std::move(elements_.front());
  if (elements_.size() == 1) {
    elements_.clear();
    return result;
  }
  // The last element fills the gap at the root and then sinks below any better child. The worst
  // score is left as it was; only clear() forgets it.
  elements_.front() = std::move(elements_.back());
  elements_.pop_back();
  size_t i = 0;
  const size_t n = elements_.size();
  while (true) {
    const size_t l = 2 * i + 1;
    const size_t r = 2 * i + 2;
    size_t candidate = i;
    if (l < n && elements_[l].score > elements_[i].score) {
      candidate = (r < n && elements_[r].score > elements_[l].score) ? r : l;
    } else if (r < n && elements_[r].score > elements_[i].score) {
      candidate = r;
    }
    if (candidate == i) break;
    std::swap(elements_[i], elements_[candidate]);
    i = candidate;
  }
  return result;
}

// The member templates are defined in this file, so any other element type needs its own
// instantiation here.
template class CListHeap<CSequence>;

CBeamSearch::CBeamSearch(int32_t beamSize, const CPosContextFeatures* contextGenerator, const CMaxEntModel* model)
    : beamSize_(beamSize), contextGenerator_(contextGenerator), model_(model) {
  if (contextGenerator == nullptr || model == nullptr)
    throw std::invalid_argument("A beam search needs a context generator and a model");
  probabilities_.assign(static_cast<size_t>(std::max(model->numberOfOutcomes, 0)), 0.0);
}

std::vector<CSequence> CBeamSearch::bestSequences(int numberOfSequences, const std::vector<std::u16string>& words,
                                                  double minimumSequenceScore) {
  CListHeap<CSequence> current(beamSize_);
  CListHeap<CSequence> next(beamSize_);
  current.add(CSequence());
  std::vector<double> sorted;

  for (size_t i = 0; i < words.size(); ++i) {
    // Fixed before the loop because extract() shrinks the heap. The heap may hold more than the
    // beam size, and the surplus is not extended.
    const size_t m = std::min(static_cast<size_t>(std::max(beamSize_, 0)), current.size());
    for (size_t j = 0; j < m && !current.empty(); ++j) {
      const CSequence sequence = current.extract();
      const std::vector<std::u16string> features =
          contextGenerator_->getContext(static_cast<int>(i), words, sequence.tags);
      model_->eval(features, probabilities_);
      const size_t n = static_cast<size_t>(std::max(model_->numberOfOutcomes, 0));
      if (n == 0) continue;
      sorted.assign(probabilities_.begin(), probabilities_.begin() + static_cast<std::ptrdiff_t>(n));
      std::sort(sorted.begin(), sorted.end());
      // Picks the beam-size-th largest probability: with 10 outcomes and a beam of 3, index 7 of
      // the ascending list. Ties with it pass too. With no more outcomes than the beam size, index
      // 0 lets all of them through.
      const size_t thresholdAt = n > static_cast<size_t>(std::max(beamSize_, 0)) ? n - beamSize_ : 0;
      const double threshold = sorted[thresholdAt];
      for (size_t o = 0; o < n; ++o) {
        if (probabilities_[o] < threshold) continue;
        CSequence extended = sequence.Extend(model_->GetOutcome(static_cast<int32_t>(o)), probabilities_[o]);
        if (extended.score > minimumSequenceScore) next.add(extended);
      }
      if (next.empty()) {
        for (size_t o = 0; o < n; ++o) {
          CSequence extended = sequence.Extend(model_->GetOutcome(static_cast<int32_t>(o)), probabilities_[o]);
          if (extended.score > minimumSequenceScore) next.add(extended);
        }
      }
    }
    // Drops the sequences that were not extended and resets the worst score, so that this heap
    // starts fresh when it collects the results of the next word.
    current.clear();
    std::swap(current, next);
  }

  if (numberOfSequences < 0) throw std::length_error("cannot create std::vector larger than max_size()");
  // When no sequence passed the minimum score at some word, the heap stays empty from there on and
  // the result is empty.
  const size_t k = std::min(current.size(), static_cast<size_t>(numberOfSequences));
  std::vector<CSequence> result;
  result.reserve(k);
  for (size_t i = 0; i < k; ++i) result.push_back(current.extract());
  return result;
}

// The search keeps a pointer to this object's context generator and needs the beam size, so
// beamSearch_ must stay declared after both. A null model makes its constructor throw.
CMaxEntPosTagger::CMaxEntPosTagger(const CMaxEntModel* model)
    : model_(model), beamSearch_(beamSize_, &contextGenerator_, model) {}

}  // namespace lexon::he_il
