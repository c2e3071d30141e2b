// Phoneme string -> HTS full-context label lines, one per phoneme.
#include <cstdint>
#include <string>

#include "CPhones.h"
#include "TTSEngine.h"

namespace hmmvox {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '#' || c == '.'; }
bool isPause(char c) { return c == ',' || c == ';' || c == '_'; }
bool isEndPunctuation(char c) { return c == '!' || c == '.' || c == '?'; }
bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

const std::string kNone = "x";

// Counts are printed as unsigned 32-bit numbers: a negative word count (a
// phrase that ends outside every word) comes out as 4294967295.
std::string count(int64_t value) { return std::to_string(static_cast<uint32_t>(value)); }

// Cuts trailing sentence punctuation that stands after a blank.
std::string trimSentenceEnd(const std::string& text) {
  // Scans backwards over the closing punctuation. "h e l o ?!" is cut to "h e l o", while "h e l
  // o." comes back whole because a phoneme touches the mark.
  const size_t n = text.size();
  if (n < 2 || !isEndPunctuation(text[n - 1])) return text;
  for (size_t i = n - 1; i-- > 1;) {
    if (isEndPunctuation(text[i])) continue;
    if (text[i] == ' ') return text.substr(0, i);
    return text;
  }
  return std::string();
}

// Builds the label lines of one padded string. It keeps a reference to that string, which must
// outlive the writer. ph_ uses the same byte positions, so one position serves for both.
class LabelWriter {
 public:
  explicit LabelWriter(const std::string& padded) : s_(padded), ph_(padded) {}

  std::string line(uint64_t m) const;

 private:
  // The k-th non-separator position before (step -1) or after (step +1) m, or -1.
  int64_t neighbour(uint64_t m, int step, int k) const {
    // In "_ h e _" the h is at 2: two steps forward pass e at 4 and reach the pause at 6, while
    // two steps back pass the pause at 0 and run off the string, which nameAt turns into "x".
    int64_t p = static_cast<int64_t>(m);
    while (k > 0) {
      p += step;
      if (p < 0 || p >= static_cast<int64_t>(s_.size())) return -1;
      if (!isSeparator(s_[p])) --k;
    }
    return p;
  }
  std::string nameAt(int64_t p) const { return p < 0 ? kNone : ph_.GetPhonemeAt(static_cast<uint64_t>(p)); }
  bool stressed(int syl) const {
    // The mark must touch the syllable: in "a.b" the b is stressed, in "a. b" it is not, since a
    // blank precedes it.
    const uint64_t start = ph_.syllableStart[syl];
    return start > 0 && s_[start - 1] == '.';
  }
  int syllables() const { return static_cast<int>(ph_.syllableStart.size()); }

  const std::string& s_;
  CPhones ph_;
};

// Looks up the syllable, word and phrase around m, fills the fields from those three indexes, and
// joins them at the end. An index of -1 means m lies in no such unit, and the fields that depend
// on it stay "x". The two outer pauses have no syllable or word, because CPhones drops those runs;
// a comma between blanks has a syllable of its own but no word or phrase.
std::string LabelWriter::line(uint64_t m) const {
  const bool pause = isPause(s_[m]);
  const int syl = ph_.SyllableAt(m);
  const int word = ph_.WordAt(m);
  const int phrase = ph_.PhraseAt(m);
  const int nSyl = syllables();
  const int nWords = static_cast<int>(ph_.wordStart.size());
  const int nPhrases = static_cast<int>(ph_.phraseStart.size());

  // Place of the phoneme in its run of non-separators, counted from the front and from the back,
  // both from 1. For the a of "ab" they are 1 and 2.
  std::string p6 = kNone, p7 = kNone;
  if (!pause) {
    int before = 0, after = 0;
    for (uint64_t p = m; p > 0 && !isSeparator(s_[p - 1]); --p) ++before;
    for (uint64_t p = m + 1; p < s_.size() && !isSeparator(s_[p]); ++p) ++after;
    p6 = count(before + 1);
    p7 = count(after + 1);
  }

  // The neighbours' stress and length depend only on hasSyl, so an inner pause gets them too,
  // unlike the B fields below. At either end of the string the missing neighbour is written as
  // "0", not "x".
  const bool hasSyl = syl >= 0;
  std::string a1 = kNone, a2 = kNone, a3 = kNone, c1 = kNone, c2 = kNone, c3 = kNone;
  if (hasSyl) {
    a1 = syl == 0 ? "0" : (stressed(syl - 1) ? "1" : "0");
    a2 = "0";
    a3 = syl == 0 ? "0" : count(static_cast<int64_t>(ph_.syllableLength[syl - 1]));
    c1 = syl == nSyl - 1 ? "0" : (stressed(syl + 1) ? "1" : "0");
    c2 = "0";
    c3 = syl == nSyl - 1 ? "0" : count(static_cast<int64_t>(ph_.syllableLength[syl + 1]));
  }

  const bool sylFields = !pause && hasSyl;
  std::string b1 = kNone, b2 = kNone, b3 = kNone, b12 = kNone, b13 = kNone, b14 = kNone, b15 = kNone, b16 = kNone;
  if (sylFields) {
    b1 = stressed(syl) ? "1" : "0";
    b2 = "0";
    b3 = count(static_cast<int64_t>(ph_.syllableLength[syl]));
    // Distance in syllables to the nearest stressed one on each side; 0 means there is none, since
    // a real distance is at least 1.
    int back = 0, forward = 0;
    for (int j = syl - 1; j >= 0; --j)
      if (stressed(j)) {
        back = syl - j;
        break;
      }
    for (int j = syl + 1; j < nSyl; ++j)
      if (stressed(j)) {
        forward = j - syl;
        break;
      }
    b12 = count(back);
    b13 = count(forward);
    b14 = b15 = "0";
    // Starts empty in place of "x" and collects the vowels in order, so "hai" gives "ai".
    b16.clear();
    for (uint64_t p = ph_.syllableStart[syl]; p <= ph_.syllableEnd[syl]; ++p)
      if (isVowel(s_[p])) b16.push_back(s_[p]);
    if (b16.empty()) b16 = "novowel";
  }

  // Syllables before / after the current one while their start stays inside [from, to].
  auto before = [&](uint64_t from, bool onlyStressed) {
    int n = 0;
    for (int j = syl - 1; j >= 0 && ph_.syllableStart[j] >= from; --j)
      if (!onlyStressed || stressed(j)) ++n;
    return n;
  };
  auto after = [&](uint64_t to, bool onlyStressed) {
    int n = 0;
    for (int j = syl + 1; j < nSyl && ph_.syllableStart[j] <= to; ++j)
      if (!onlyStressed || stressed(j)) ++n;
    return n;
  };

  std::string b4 = kNone, b5 = kNone, b6 = kNone, b7 = kNone, b8 = kNone, b9 = kNone;
  if (sylFields && word >= 0) {
    // Both counts include the current syllable, so the second of three syllables in a word gets 2
    // and 2.
    b4 = count(1 + before(ph_.wordStart[word], false));
    b5 = count(1 + after(ph_.wordEnd[word], false));
  }
  if (sylFields && phrase >= 0) {
    b6 = count(1 + before(ph_.phraseStart[phrase], false));
    b7 = count(1 + after(ph_.phraseEnd[phrase], false));
    // The leading 1 stands whether or not the current syllable is stressed; only the neighbours
    // are tested for stress.
    b8 = count(1 + before(ph_.phraseStart[phrase], true));
    b9 = count(1 + after(ph_.phraseEnd[phrase], true));
  }
  const std::string b10 = phrase >= 0 && hasSyl ? "0" : kNone;

  // The first word has no predecessor and gets "0"; a position outside every word gets "x". The
  // test for word < 0 has to come before word - 1 is used as an index.
  const std::string d2 = nWords == 0 || word < 0 ? kNone : (word == 0 ? "0" : count(ph_.GetSyllableCountInWord(word - 1)));
  const std::string e2 = pause || word < 0 ? kNone : count(ph_.GetSyllableCountInWord(word));
  std::string e3 = kNone, e4 = kNone;
  if (phrase >= 0 && word >= 0) {
    int n = 0;
    // Words belong to the phrase by where they start, and the current word counts as 1 in both
    // directions.
    for (int j = word - 1; j >= 0 && ph_.wordStart[j] >= ph_.phraseStart[phrase]; --j) ++n;
    e3 = count(1 + n);
    n = 0;
    for (int j = word + 1; j < nWords && ph_.wordStart[j] <= ph_.phraseEnd[phrase]; ++j) ++n;
    e4 = count(1 + n);
  }
  const std::string e5 = word >= 0 ? "0" : kNone;
  const std::string e6 = pause ? kNone : e5;
  const std::string f2 = word < 0 ? kNone : (word == nWords - 1 ? "0" : count(ph_.GetSyllableCountInWord(word + 1)));

  std::string g1 = kNone, g2 = kNone, h1 = kNone, h2 = kNone, h3 = kNone, h4 = kNone, i1 = kNone, i2 = kNone;
  if (phrase >= 0) {
    g1 = phrase == 0 ? "0" : count(ph_.GetSyllableCountInPhrase(phrase - 1));
    g2 = phrase == 0 ? "0" : count(ph_.GetWordCountInPhrase(phrase - 1));
    h1 = count(ph_.GetSyllableCountInPhrase(phrase));
    h2 = count(ph_.GetWordCountInPhrase(phrase));
    // Phrases are numbered from 0 here, with h4 the number still to come: the first of three gives
    // 0 and 2.
    h3 = count(phrase);
    h4 = count(nPhrases - 1 - phrase);
    i1 = phrase == nPhrases - 1 ? "0" : count(ph_.GetSyllableCountInPhrase(phrase + 1));
    i2 = phrase == nPhrases - 1 ? "0" : count(ph_.GetWordCountInPhrase(phrase + 1));
  }

  std::string out;
  out.reserve(256);
  // The marks between the fields are part of the label format that the tree patterns match
  // against, so a changed mark or field order would make questions miss.
  out += nameAt(neighbour(m, -1, 2)) + "^" + nameAt(neighbour(m, -1, 1)) + "-" + nameAt(static_cast<int64_t>(m)) +
         "+" + nameAt(neighbour(m, 1, 1)) + "=" + nameAt(neighbour(m, 1, 2)) + "@" + p6 + "_" + p7;
  out += "/A:" + a1 + "_" + a2 + "_" + a3;
  out += "/B:" + b1 + "-" + b2 + "-" + b3 + "@" + b4 + "-" + b5 + "&" + b6 + "-" + b7 + "#" + b8 + "-" + b9 + "$" +
         b10 + "-" + b10 + "!" + b12 + "-" + b13 + ";" + b14 + "-" + b15 + "|" + b16;
  out += "/C:" + c1 + "+" + c2 + "+" + c3;
  out += "/D:0_" + d2;
  out += "/E:0+" + e2 + "@" + e3 + "+" + e4 + "&" + e5 + "+" + e6 + "#" + e5 + "+" + e5;
  out += "/F:0_" + f2;
  out += "/G:" + g1 + "_" + g2;
  out += "/H:" + h1 + "=" + h2 + "^" + h3 + "=" + h4 + "|0";
  out += "/I:" + i1 + "=" + i2;
  out += "/J:" + count(nSyl) + "+" + count(nWords) + "-" + count(nPhrases);

  // Doubles these capitals wherever they stand, so phoneme S is written "SS". The field tags A and
  // J are doubled as well, and the last two calls restore them. The colon singles the tags out,
  // because a phoneme name is followed by another mark.
  FindAndReplace(out, "A", "AA");
  FindAndReplace(out, "S", "SS");
  FindAndReplace(out, "Z", "ZZ");
  FindAndReplace(out, "M", "MM");
  FindAndReplace(out, "J", "JJ");
  FindAndReplace(out, "AA:", "A:");
  FindAndReplace(out, "JJ:", "J:");
  return out;
}

}  // namespace

void FindAndReplace(std::string& text, const char* find, const char* replacement) {
  const std::string what = find;
  const std::string with = replacement;
  if (what.empty()) return;
  // The search resumes behind the inserted text; otherwise turning "A" into "AA" would find its
  // own result for ever.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

std::list<std::string> CTTSEngine::Convert2HTS(const std::string& phonemes) const {
  // The added pauses are the outer runs that CPhones drops, so without them the first and last
  // real syllable and word would be lost.
  const std::string padded = "_ " + trimSentenceEnd(phonemes) + " _";
  const LabelWriter writer(padded);
  std::list<std::string> lines;
  // Separators get no line of their own: "h e" is padded to "_ h e _" and gives four lines.
  for (uint64_t m = 0; m < padded.size(); ++m)
    if (!isSeparator(padded[m])) lines.push_back(writer.line(m));
  return lines;
}

}  // namespace hmmvox
