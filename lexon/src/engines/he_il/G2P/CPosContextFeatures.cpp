/*
 * Builds the string features that describe one word of a sentence to a part-of-speech model. The
 * neighbouring words and earlier tags are gathered first, with marker words standing in just past
 * either end of the sentence, and the features are then appended in a fixed order. An empty string
 * means that a value is absent, and its feature is left out.
 */
#include "CPosContextFeatures.h"

#include <stdexcept>

namespace lexon::he_il {

namespace {
const std::u16string kSentenceBegin = u"*SB*";
const std::u16string kSentenceEnd = u"*SE*";

bool containsAnyOf(const std::u16string& word, char16_t first, char16_t last) {
  for (const char16_t unit : word)
    if (unit >= first && unit <= last) return true;
  return false;
}
}  // namespace

std::vector<std::u16string> CPosContextFeatures::getContext(int index, const std::vector<std::u16string>& words,
                                                            const std::vector<std::u16string>& tags) const {
  // Tags need only reach up to index: for word 2, entries 0 and 1 are read.
  if (index < 0 || static_cast<size_t>(index) >= words.size() || tags.size() < static_cast<size_t>(index))
    throw std::out_of_range("No word to tag at that position");
  const size_t i = static_cast<size_t>(index);
  const std::u16string& word = words[i];

  std::u16string next, nextNext;
  if (i + 1 < words.size()) {
    next = words[i + 1];
    nextNext = i + 2 < words.size() ? words[i + 2] : kSentenceEnd;
  } else {
    // nextNext stays empty here, so the last word gets "n=*SE*" and no "nn=" feature.
    next = kSentenceEnd;
  }
  std::u16string previous, previousTag, previousPrevious, previousPreviousTag;
  if (i > 0) {
    previous = words[i - 1];
    previousTag = tags[i - 1];
    if (i == 1) {
      // The marker has no tag, so the second word gets "pp=*SB*" but no "t2=".
      previousPrevious = kSentenceBegin;
    } else {
      previousPrevious = words[i - 2];
      previousPreviousTag = tags[i - 2];
    }
  } else {
    previous = kSentenceBegin;
  }

  std::vector<std::u16string> features;
  features.reserve(24);
  features.push_back(u"default");
  features.push_back(u"w=" + word);
  // A word shorter than k is repeated whole, so the count stays at four: "ab" gives "suf=b" and
  // then "suf=ab" three times.
  for (size_t k = 1; k <= 4; ++k) features.push_back(u"suf=" + (word.size() < k ? word : word.substr(word.size() - k)));
  for (size_t k = 1; k <= 4; ++k) features.push_back(u"pre=" + (word.size() < k ? word : word.substr(0, k)));
  if (word.find(u'-') != std::u16string::npos) features.push_back(u"h");
  if (containsAnyOf(word, u'A', u'Z')) features.push_back(u"c");
  if (containsAnyOf(word, u'0', u'9')) features.push_back(u"d");
  if (!previous.empty()) {
    features.push_back(u"p=" + previous);
    if (!previousTag.empty()) features.push_back(u"t=" + previousTag);
    if (!previousPrevious.empty()) {
      features.push_back(u"pp=" + previousPrevious);
      if (!previousPreviousTag.empty()) features.push_back(u"t2=" + previousPreviousTag + u"," + previousTag);
    }
  }
  if (!next.empty()) {
    features.push_back(u"n=" + next);
    if (!nextNext.empty()) features.push_back(u"nn=" + nextNext);
  }
  return features;
}

}  // namespace lexon::he_il
