#pragma once
// The predicates the part-of-speech model sees for one word: the word, its
// spelling, its neighbours and the two tags before it. Text is counted in
// UTF-16 code units.
#include <string>
#include <vector>

namespace lexon::he_il {

class CPosContextFeatures {
public:
  // index: the word to tag (0 <= index < words.size()); tags: the tags
  // chosen for the words before it (at least index entries).
  std::vector<std::u16string> getContext(int index, const std::vector<std::u16string>& words,
                                         const std::vector<std::u16string>& tags) const;

private:
  // Kept for the layout the tagger record is built with; the features do
  // not depend on it.
  std::vector<std::u16string> previousWords_{std::u16string()};
};

}  // namespace lexon::he_il
