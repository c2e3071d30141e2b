#include "CPhones.h"

namespace hmmvox {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '#' || c == '.'; }
bool isWordBreak(char c) { return c == ' ' || c == ','; }
bool isPhraseBreak(char c) { return c == ',' || c == '_'; }

// Runs of characters that are not breaks: [start, end] pairs.
template <typename IsBreak>
void findRuns(const std::string& s, IsBreak isBreak, std::vector<uint64_t>& starts, std::vector<uint64_t>& ends) {
  const uint64_t n = s.size();
  for (uint64_t p = 0; p < n; ++p) {
    if (!isBreak(s[p]) && (p == 0 || isBreak(s[p - 1]))) starts.push_back(p);
    if (isBreak(s[p]) && p != 0 && !isBreak(s[p - 1])) ends.push_back(p - 1);
  }
  if (ends.size() < starts.size()) ends.push_back(n - 1);
}

// Drops the first and the last run (the two added pauses); fewer than two
// runs leave none.
void dropOuterRuns(std::vector<uint64_t>& starts, std::vector<uint64_t>& ends) {
  if (starts.size() < 2) {
    starts.clear();
    ends.clear();
    return;
  }
  starts.erase(starts.begin());
  ends.erase(ends.begin());
  starts.pop_back();
  ends.pop_back();
}

}  // namespace

CPhones::CPhones(const std::string& text) : phones(text) {
  findRuns(phones, isSeparator, syllableStart, syllableEnd);
  dropOuterRuns(syllableStart, syllableEnd);
  for (size_t i = 0; i < syllableStart.size(); ++i) syllableLength.push_back(syllableEnd[i] - syllableStart[i] + 1);

  findRuns(phones, isWordBreak, wordStart, wordEnd);
  dropOuterRuns(wordStart, wordEnd);

  findRuns(phones, isPhraseBreak, phraseStart, phraseEnd);
  // Fit each phrase to the words it holds, unless that would leave it empty.
  for (size_t i = 0; i < phraseStart.size(); ++i) {
    uint64_t newStart = phraseStart[i];
    for (uint64_t ws : wordStart)
      if (ws >= phraseStart[i]) {
        newStart = ws;
        break;
      }
    uint64_t newEnd = phraseEnd[i];
    for (size_t w = wordStart.size(); w-- > 0;)
      if (wordStart[w] <= phraseEnd[i]) {
        newEnd = wordEnd[w];
        break;
      }
    if (newStart < newEnd) {
      phraseStart[i] = newStart;
      phraseEnd[i] = newEnd;
    }
  }
}

std::string CPhones::GetPhonemeAt(uint64_t pos) const {
  const char c = phones[pos];
  if (c == ',' || c == ';' || c == '_') return "pau";
  return std::string(1, c);
}

int CPhones::find(const std::vector<uint64_t>& starts, const std::vector<uint64_t>& ends, uint64_t pos) {
  for (size_t i = 0; i < ends.size(); ++i)
    if (ends[i] >= pos) return starts[i] <= pos ? static_cast<int>(i) : -1;
  return -1;
}

int CPhones::syllablesSpanned(uint64_t start, uint64_t end) const {
  // First syllable from the front, then the last one from the back down to
  // where the first was found (only the end itself when none was).
  int a = -1;
  uint64_t found = end;
  for (uint64_t p = start; p <= end; ++p)
    if ((a = SyllableAt(p)) >= 0) {
      found = p;
      break;
    }
  int b = -1;
  for (uint64_t p = end + 1; p-- > found;)
    if ((b = SyllableAt(p)) >= 0) break;
  return b - a + 1;
}

int CPhones::GetSyllableCountInWord(int word) const { return syllablesSpanned(wordStart[word], wordEnd[word]); }

int CPhones::GetSyllableCountInPhrase(int phrase) const {
  return syllablesSpanned(phraseStart[phrase], phraseEnd[phrase]);
}

int CPhones::GetWordCountInPhrase(int phrase) const {
  if (wordStart.empty()) return 0;
  int c = WordAt(phraseStart[phrase]);
  if (c < 0) c = 0;
  const int e = WordAt(phraseEnd[phrase]);
  return e >= 0 ? e - c + 1 : -c;
}

}  // namespace hmmvox
