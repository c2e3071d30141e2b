/*
 * Cuts a phoneme string into symbols and answers positional questions about them from three tables
 * of index ranges: syllables, words and phrases. The constructor does all the building, in an
 * order that matters: cut, build the tables, drop the outer pauses from syllables and words, then
 * shrink the phrases to the words that remain. The queries only read the result; they find the
 * range holding a symbol by binary search and count by subtracting range indices.
 */
#include "CPhones.h"

#include <algorithm>
#include <stdexcept>

namespace {

// These characters end a symbol early and form one of their own. Comma and semicolon are not among
// them, so they are collected like phone characters: at width 2, "ab, " is cut into "ab", "," and
// " ".
bool isCutCharacter(char c) { return c == ' ' || c == '.' || c == '#' || c == '_'; }

bool endsSyllable(const std::string& s) { return s == " " || s == "." || s == "#" || s == ","; }
bool endsWord(const std::string& s) { return s == " " || s == ","; }
bool endsPhrase(const std::string& s) { return s == ","; }
// Symbols that neighbour searches step over.
bool isBoundary(const std::string& s) { return s == " " || s == "#" || s == "," || s == "."; }

struct Table {
  std::vector<uint64_t>& starts;
  std::vector<uint64_t>& ends;
  std::vector<uint64_t>& lengths;
};

template <class EndsRange>
void buildTable(const std::vector<std::string>& symbols, Table t, EndsRange endsRange) {
  // A range is a run of symbols that are not separators, so neighbouring separators produce no
  // empty range. At width 1, "_ hE.lo _" has the symbols 0 to 8 and gives the syllables 0-0, 2-3,
  // 5-6 and 8-8, the words 0-0, 2-6 and 8-8, and the single phrase 0-8.
  const uint64_t n = symbols.size();
  for (uint64_t i = 0; i < n; ++i) {
    const bool ends = endsRange(symbols[i]);
    const bool previousEnds = i > 0 && endsRange(symbols[i - 1]);
    if (!ends && (i == 0 || previousEnds)) t.starts.push_back(i);
    if (ends && i > 0 && !previousEnds) {
      t.ends.push_back(i - 1);
      // The previous symbol was no separator, so a start has been pushed and back() is valid. The
      // end is i - 1 inclusive, which makes the length i - start.
      t.lengths.push_back(i - t.starts.back());
    }
  }
  // A run that reaches the end of the string meets no separator and is closed here at the last
  // symbol.
  if (t.ends.size() < t.starts.size()) {
    t.ends.push_back(n - 1);
    t.lengths.push_back(n - t.starts.back());
  }
}

// Drops the leading and trailing pause's entry; a table too short to hold
// both becomes empty.
void dropOuterEntries(Table t) {
  for (auto* v : {&t.starts, &t.ends, &t.lengths}) {
    if (v->size() <= 2) {
      v->clear();
    } else {
      v->pop_back();
      v->erase(v->begin());
    }
  }
}

// The span holding position p, or -1. Spans are ascending and disjoint, so
// the first span ending at or after p is the only candidate.
int spanAt(const std::vector<uint64_t>& starts, const std::vector<uint64_t>& ends, uint64_t p) {
  auto it = std::lower_bound(ends.begin(), ends.end(), p);
  if (it == ends.end()) return -1;
  const size_t j = static_cast<size_t>(it - ends.begin());
  // With the ranges 2-3 and 5-6, position 4 finds the range ending at 6, which starts at 5, so the
  // answer is -1.
  return starts[j] <= p ? static_cast<int>(j) : -1;
}

}  // namespace

CPhones::CPhones(const std::string& phonemeString_, int symbolWidth) : phonemeString(phonemeString_) {
  if (symbolWidth < 1) throw std::invalid_argument("symbol width must be at least 1");
  const size_t width = static_cast<size_t>(symbolWidth);

  std::string pending;
  for (char c : phonemeString) {
    if (isCutCharacter(c)) {
      if (!pending.empty()) {
        symbols.push_back(pending);
        pending.clear();
      }
      symbols.emplace_back(1, c);
    } else {
      pending += c;
      if (pending.size() == width) {
        symbols.push_back(pending);
        pending.clear();
      }
    }
  }
  // A remainder after the last cut character is dropped.

  buildTable(symbols, {syllableStarts, syllableEnds, syllableLengths}, endsSyllable);
  buildTable(symbols, {wordStarts, wordEnds, wordLengths}, endsWord);
  buildTable(symbols, {phraseStarts, phraseEnds, phraseLengths}, endsPhrase);

  dropOuterEntries({syllableStarts, syllableEnds, syllableLengths});
  dropOuterEntries({wordStarts, wordEnds, wordLengths});

  // Fit each phrase to the words inside it.
  for (size_t ph = 0; ph < phraseStarts.size(); ++ph) {
    // In the "_ hE.lo _" example the phrase 0-8 starts at or before the word 2-6 and ends after
    // it, so it becomes 2-6 with length 5. Word starts and ends share one index, which is why the
    // last start not beyond v also selects the new end.
    const uint64_t u = phraseStarts[ph];
    const uint64_t v = phraseEnds[ph];
    uint64_t newStart = u;
    auto firstWord = std::lower_bound(wordStarts.begin(), wordStarts.end(), u);
    if (firstWord != wordStarts.end()) newStart = *firstWord;
    uint64_t newEnd = v;
    auto afterLast = std::upper_bound(wordStarts.begin(), wordStarts.end(), v);
    if (afterLast != wordStarts.begin()) newEnd = wordEnds[static_cast<size_t>(afterLast - wordStarts.begin()) - 1];
    if (newStart < newEnd) {
      phraseStarts[ph] = newStart;
      phraseEnds[ph] = newEnd;
      phraseLengths[ph] = newEnd - newStart + 1;
    }
  }
}

int CPhones::SyllableAt(uint64_t position) const { return spanAt(syllableStarts, syllableEnds, position); }
int CPhones::WordAt(uint64_t position) const { return spanAt(wordStarts, wordEnds, position); }
int CPhones::PhraseAt(uint64_t position) const { return spanAt(phraseStarts, phraseEnds, position); }

std::string CPhones::GetPhoneme(uint64_t i, int offset) const {
  if (offset == 0) throw std::invalid_argument("phoneme offset must not be 0");
  const int step = offset > 0 ? 1 : -1;
  const uint64_t n = symbols.size();
  int remaining = offset;
  for (;;) {
    // The empty case is tested first because n - 1 would wrap around for n = 0; the tests at both
    // ends likewise keep i from stepping outside the symbols.
    if (n == 0 || i > n - 1 || (i == 0 && step < 0) || (i == n - 1 && step > 0)) return "x";
    i = step > 0 ? i + 1 : i - 1;
    if (isBoundary(symbols[i])) continue;
    // The remaining distance shrinks only on symbols that are not boundaries. From "E" in "_ hE.lo
    // _", offset 1 skips "." and gives "l"; offset -2 counts "h", skips the space and reaches "_",
    // returned as "pau".
    if (remaining == step) break;
    remaining -= step;
  }
  return IsPause(symbols[i]) ? "pau" : symbols[i];
}

std::string CPhones::GetPhonemeAt(uint64_t i) const {
  const std::string& s = symbols.at(i);
  return IsPause(s) ? "pau" : s;
}

bool CPhones::IsSyllableStressed(int j) const {
  // A j outside the table, -1 included, raises std::out_of_range through at(). The test for 0
  // below keeps start - 1 from wrapping around.
  const uint64_t start = syllableStarts.at(static_cast<size_t>(j));
  return start != 0 && symbols[start - 1] == ".";
}

int64_t CPhones::GetWordCountInPhrase(int phrase) const {
  if (wordStarts.empty()) return 0;
  const size_t p = static_cast<size_t>(phrase);
  const int first = std::max(WordAt(phraseStarts.at(p)), 0);
  const int last = WordAt(phraseEnds.at(p));
  // A phrase ending outside every word (an unfitted one) would otherwise
  // count negatively.
  return std::max<int64_t>(static_cast<int64_t>(last) - first + 1, 0);
}

std::string CPhones::GetCurrSyllableVowels(uint64_t i, const std::vector<std::string>& vowels) const {
  const std::string& s = symbols.at(i);
  // Tested before the lookup because "_" and ";" do not end a syllable: inside the string they can
  // form a range of their own, which would otherwise answer "novowel".
  if (s == "," || s == "_" || s == ";") return "x";
  const int k = SyllableAt(i);
  if (k < 0) return "x";
  std::string result;
  for (uint64_t p = syllableStarts[static_cast<size_t>(k)]; p <= syllableEnds[static_cast<size_t>(k)]; ++p)
    if (std::find(vowels.begin(), vowels.end(), symbols[p]) != vowels.end()) result += symbols[p];
  return result.empty() ? "novowel" : result;
}

int64_t CPhones::syllableCountIn(uint64_t start, uint64_t end) const {
  // Searches forward for the first syllable and backward for the last, since either end of the
  // span may lie on a separator. For the word 2-6 above that gives the indices 0 and 1, hence 2.
  // With no syllable at all both stay -1 and the result is 1.
  int a = -1;
  uint64_t stop = end;
  for (uint64_t p = start; p <= end; ++p) {
    a = SyllableAt(p);
    if (a >= 0) {
      stop = p;
      break;
    }
  }
  int b = -1;
  // The comparison comes before the decrement, so q runs from end down to stop inclusive and does
  // not wrap below 0.
  for (uint64_t q = end + 1; q-- > stop;) {
    b = SyllableAt(q);
    if (b >= 0) break;
  }
  return static_cast<int64_t>(b) - a + 1;
}

int64_t CPhones::GetSyllableCountInWord(int word) const {
  const size_t w = static_cast<size_t>(word);
  return syllableCountIn(wordStarts.at(w), wordEnds.at(w));
}

int64_t CPhones::GetSyllableCountInPhrase(int phrase) const {
  const size_t p = static_cast<size_t>(phrase);
  return syllableCountIn(phraseStarts.at(p), phraseEnds.at(p));
}

bool IsPause(const std::string& token) { return token == "," || token == ";" || token == "_"; }

bool IsPhoneme(const std::string& token) {
  return !(token == " " || token == "," || token == "." || token == "#");
}
