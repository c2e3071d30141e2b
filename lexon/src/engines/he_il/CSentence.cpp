/*
 * Cuts text into sentences, sentences into tokens at spaces, and groups neighbouring tokens of one
 * script into typed fragments. Numbers and marks have no script of their own, so they borrow a
 * neighbour's type before the grouping, and short Latin insertions are then folded into mostly
 * Hebrew runs. ParseTextInto drives these steps and finally looks at each fragment's whole text,
 * either retyping it as Latin or handing it to parser4. The helpers share no state; fragments are
 * appended to the caller's vector in text order.
 */
#include "CSentence.h"

#include <cctype>

namespace lexon::he_il {

std::u16string CSentenceFragment::GetFullText() const {
  std::u16string out;
  for (const CToken& t : tokens_) {
    if (t.Text().empty()) continue;
    if (!out.empty()) out += u' ';
    out += t.Text();
  }
  return out;
}

void CSentenceFragment::Merge(const CSentenceFragment& other) {
  const std::vector<CToken> copy = other.tokens_;  // other may be this fragment
  tokens_.insert(tokens_.end(), copy.begin(), copy.end());
}

namespace {

bool isDelimiter(char16_t c) { return c == u'.' || c == u'?' || c == u'!' || c == u'\r' || c == u'\n'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

size_t findDelimiter(const std::u16string& t, size_t from) {
  for (size_t i = from; i < t.size(); ++i)
    if (isDelimiter(t[i])) return i;
  return std::u16string::npos;
}

// Each sentence keeps its closing delimiters, and blanks before it are dropped. Text after the
// last delimiter forms a sentence of its own, while trailing blanks form none.
std::vector<std::u16string> splitSentences(const std::u16string& t) {
  std::vector<std::u16string> sentences;
  const size_t n = t.size();
  size_t pos = 0;
  while (true) {
    while (pos < n && isBlank(t[pos])) ++pos;
    if (pos >= n) break;
    const size_t start = pos;
    size_t d = findDelimiter(t, start);
    if (d == std::u16string::npos) {
      sentences.push_back(t.substr(start));
      break;
    }
    bool last = false;
    while (true) {
      size_t p = d;
      while (p + 1 < n && isDelimiter(t[p + 1])) ++p;
      // A lone '.' with a non-blank right after it doesn't end the sentence. In "3.14 is. Next"
      // the stop at index 1 is followed by '1', so the search goes on to the stop after "is" and
      // yields "3.14 is.". A run such as "?." ends the sentence even without a blank after it.
      const bool singleStopInWord =
          t[p] == u'.' && (p == 0 || !isDelimiter(t[p - 1])) && p != n - 1 && !isBlank(t[p + 1]);
      if (singleStopInWord) {
        d = findDelimiter(t, p + 1);
        if (d == std::u16string::npos) {
          // No further delimiter follows the inner stop, so the rest of the text is the last
          // sentence.
          sentences.push_back(t.substr(start));
          last = true;
          break;
        }
        continue;
      }
      sentences.push_back(t.substr(start, p + 1 - start));
      pos = p + 1;
      break;
    }
    if (last) break;
  }
  return sentences;
}

// Splits at U+0020 only; a tab stays inside its token. Runs of spaces give no empty tokens.
std::vector<std::u16string> splitAtSpaces(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  std::u16string cur;
  bool inToken = false;
  for (char16_t c : text) {
    if (c == u' ') {
      if (inToken) tokens.push_back(cur);
      cur.clear();
      inToken = false;
    } else {
      cur += c;
      inToken = true;
    }
  }
  if (inToken) tokens.push_back(cur);
  return tokens;
}

// Picks the script with the highest count, or 'U' when nothing was counted. A tie goes to the
// first in the order of the arrays below: "ab12" has two digits and two Latin letters and becomes
// 'N'.
char16_t typeOf(const std::u16string& token) {
  int digits = 0, latin = 0, hebrew = 0, cyrillic = 0, arabic = 0;
  for (char16_t c : token) {
    // Folding case lets the single a-z range count capitals too. Only ASCII goes to tolower, whose
    // argument must fit an unsigned char.
    if (c < 0x80) c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
    if (c >= u'0' && c <= u'9') ++digits;
    if (c >= u'a' && c <= u'z') ++latin;
    if (c >= 0x05AA && c <= 0x05F0) ++hebrew;
    if (c >= 0x0401 && c <= 0x0451) ++cyrillic;
    if (c >= 0x0600 && c <= 0x06FF) ++arabic;
  }
  const int counts[5] = {hebrew, digits, latin, cyrillic, arabic};
  const char16_t types[5] = {u'H', u'N', u'E', u'R', u'A'};
  for (int k = 0; k < 5; ++k) {
    if (counts[k] < 1) continue;
    bool atLeastAll = true;
    for (int j = 0; j < 5; ++j)
      if (counts[k] < counts[j]) atLeastAll = false;
    if (atLeastAll) return types[k];
  }
  return u'U';
}

void fragmentsOfSentence(const std::u16string& sentence, std::vector<CSentenceFragment>& out) {
  const std::vector<std::u16string> tokens = splitAtSpaces(sentence);
  std::vector<char16_t> types;
  for (const auto& t : tokens) types.push_back(typeOf(t));

  bool allNumberOrOther = true;
  for (char16_t t : types)
    if (t != u'N' && t != u'U') allNumberOrOther = false;
  // With no script to borrow from, a sentence of numbers and marks counts as Hebrew, so it reaches
  // parser4 unless its letters turn out to be Latin. A sentence without tokens also passes here.
  if (allNumberOrOther) {
    for (char16_t& t : types) t = u'H';
  } else {
    // Numbers are listed before marks, so a mark can borrow a type its number has just received.
    // For types U N E the order is 1, 0: the number becomes E, then the mark does too.
    std::vector<size_t> indices;
    for (size_t i = 0; i < types.size(); ++i)
      if (types[i] == u'N') indices.push_back(i);
    for (size_t i = 0; i < types.size(); ++i)
      if (types[i] == u'U') indices.push_back(i);
    if (indices.size() == 1) {
      const size_t i = indices[0];
      // Some token here has a real script, so there are at least two tokens and the index i - 1
      // exists when i is the last.
      types[i] = i + 1 < types.size() ? types[i + 1] : types[i - 1];
    } else {
      // Goes through the list once, so a number followed by another number still copies 'N': N N H
      // becomes N H H, and the first number forms its own fragment.
      for (size_t i : indices) {
        if (i == 0)
          types[i] = types[1];
        else if (i + 1 < types.size())
          types[i] = types[i + 1];
        else
          types[i] = types[i - 1];
      }
    }
  }

  std::vector<CSentenceFragment> fragments;
  CSentenceFragment building;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!building.Tokens().empty() && types[i] != building.Type()) {
      fragments.push_back(building);
      building.Clear();
    }
    building.Tokens().push_back(CToken(tokens[i]));
    building.SetType(types[i]);
  }
  // Pushed even when empty: a sentence without tokens, such as a bare line break, yields one
  // fragment of type 0.
  fragments.push_back(building);

  // Runs of Latin and Hebrew fragments that are mostly Hebrew become one
  // Hebrew fragment.
  std::vector<CSentenceFragment> merged;
  size_t runStart = 0;
  size_t english = 0, hebrew = 0;
  // Closes the run [runStart, runEnd). The weights are tokens, not fragments: Hebrew 2, Latin 1,
  // Hebrew 1 gives 3 against 1 and merges into one fragment of four tokens. An equal count leaves
  // the run as it was.
  auto closeRun = [&](size_t runEnd) {
    const size_t length = runEnd - runStart;
    if (length >= 2 && english >= 1 && hebrew > english) {
      CSentenceFragment first = fragments[runStart];
      first.SetType(u'H');
      for (size_t k = runStart + 1; k < runEnd; ++k) first.Merge(fragments[k]);
      merged.push_back(first);
    } else {
      for (size_t k = runStart; k < runEnd; ++k) merged.push_back(fragments[k]);
    }
  };
  for (size_t i = 0; i < fragments.size(); ++i) {
    const char16_t t = fragments[i].Type();
    if (t == u'E' || t == u'H') {
      (t == u'E' ? english : hebrew) += fragments[i].Tokens().size();
      continue;
    }
    // The run must be closed before the fragment that interrupts it is added, or the text order
    // would change.
    closeRun(i);
    merged.push_back(fragments[i]);
    runStart = i + 1;
    english = hebrew = 0;
  }
  closeRun(fragments.size());
  out.insert(out.end(), merged.begin(), merged.end());
}

}  // namespace

void ParseTextInto(const std::u16string& text, std::vector<CSentenceFragment>& fragments) {
  std::vector<std::u16string> sentences = splitSentences(text);
  for (std::u16string& s : sentences) {
    std::u16string cleaned;
    // Line breaks have done their work as delimiters; left in, they would stick to the last token.
    for (char16_t c : s)
      if (c != u'\r' && c != u'\n') cleaned += c;
    s = cleaned;
  }
  fragments.clear();
  for (const std::u16string& s : sentences) fragmentsOfSentence(s, fragments);

  for (CSentenceFragment& f : fragments) {
    if (f.Type() == u'E') continue;
    const std::u16string full = f.GetFullText();
    bool anyAbove = false, allLatin = true;
    // Latin letters make a fragment Latin; the marks between the capitals and
    // the small letters ("[", "]", "_") do not, so "[10" is read as a number.
    for (char16_t c : full) {
      const bool mark = c >= 0x5B && c <= 0x60;
      if (c > 0x40 && !mark) {
        anyAbove = true;
        if (c > 0x7A) allLatin = false;
      }
    }
    // Fragments of numbers and marks are normalised too: a number that took
    // the type of the mark after it ("₪120)") reads as in a Hebrew fragment.
    if (anyAbove && allLatin)
      f.SetType(u'E');
    else if (f.Type() == u'H' || f.Type() == u'N' || f.Type() == u'U')
      parser4(f);
  }
}

}  // namespace lexon::he_il
