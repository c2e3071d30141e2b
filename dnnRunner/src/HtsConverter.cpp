/*
 * Turns a phoneme string into HTS-style full-context label lines, one for each phone, and cuts
 * long strings into pieces that fit one synthesis. CPhones parses the string into symbols,
 * syllables, words and phrases; LabelWriter counts over these tables and writes x for a value that
 * does not exist. The symbol width used in parsing comes from the vowel list, which
 * ReadVowelsFromQuestions extracts from a question file, so that list has to be ready before a
 * string is converted or split. ReadPhonemesAsLab is the file form and ends in the same conversion
 * as the string form.
 */
#include "HtsConverter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <boost/regex.hpp>

#include "CPhones.h"
#include "Definitions.h"
#include "DnnStringUtils.h"

namespace {

bool isPositionSeparator(const std::string& s) { return s == " " || s == "." || s == "#" || s == ","; }

// Appends a number, or "x" when the value does not exist.
struct Line {
  std::string text;
  void add(const char* separator) { text += separator; }
  void num(int64_t v) { text += std::to_string(v); }
  void x() { text += 'x'; }
  // v is computed by the caller even when exists is false, so an index into a table has to be
  // guarded in the argument itself; hence the repeated conditions at the calls.
  void numOrX(bool exists, int64_t v) {
    if (exists)
      num(v);
    else
      x();
  }
  void zeroOrX(bool exists) { text += exists ? '0' : 'x'; }
};

// Writes label lines for one parsed string. Stress is looked up once per syllable in the
// constructor because each line scans neighbouring syllables. Phones and vowels are held by
// reference and must outlive the writer.
class LabelWriter {
public:
  LabelWriter(const CPhones& phones, bool countPhrases, const std::vector<std::string>& vowels)
      : ph_(phones), vowels_(vowels), countPhrases_(countPhrases) {
    nS_ = static_cast<int64_t>(ph_.syllableStarts.size());
    nW_ = static_cast<int64_t>(ph_.wordStarts.size());
    nP_ = static_cast<int64_t>(ph_.phraseStarts.size());
    stressed_.resize(static_cast<size_t>(nS_));
    for (int64_t j = 0; j < nS_; ++j) stressed_[static_cast<size_t>(j)] = ph_.IsSyllableStressed(static_cast<int>(j));
  }

  std::string line(uint64_t i) const {
    const std::string& symbol = ph_.symbols[i];
    const bool pause = IsPause(symbol);
    const int64_t k = ph_.SyllableAt(i);
    const int64_t w = ph_.WordAt(i);
    const int64_t p = ph_.PhraseAt(i);
    const bool hasK = k >= 0, hasW = w >= 0, hasP = p >= 0;

    Line l;
    l.text.reserve(200);
    // Quinphone and position in the syllable.
    l.text += ph_.GetPhoneme(i, -2);
    l.add("^");
    l.text += ph_.GetPhoneme(i, -1);
    l.add("-");
    l.text += ph_.GetPhonemeAt(i);
    l.add("+");
    l.text += ph_.GetPhoneme(i, 1);
    l.add("=");
    l.text += ph_.GetPhoneme(i, 2);
    l.add("@");
    l.numOrX(!pause, 1 + runBefore(i));
    l.add("_");
    l.numOrX(!pause, 1 + runAfter(i));

    // A: previous syllable.
    l.add("/A:");
    // The first syllable has no predecessor and gets 0; x is written only when the phone has no
    // syllable. The two tests also keep k - 1 from being used as a negative index.
    l.numOrX(hasK, k == 0 ? 0 : hasK && stressed(k - 1));
    l.add("_");
    l.zeroOrX(hasK);
    l.add("_");
    l.numOrX(hasK, k == 0 ? 0 : hasK ? len(k - 1) : 0);

    // B: current syllable.
    const bool b = hasK && !pause;
    const bool bw = b && hasW;
    const bool bp = b && hasP;
    int64_t before = 0, after = 0, beforePhrase = 0, afterPhrase = 0, stressedBefore = 0, stressedAfter = 0;
    // A syllable belongs to the word when its start lies between the word's first and last symbol.
    // For a word over symbols 4 to 10 with syllables starting at 4, 7 and 9, the middle one has
    // before = 1 and after = 1 and is written as 2-2.
    if (bw) {
      before = countWhile(k, -1, [&](int64_t j) { return start(j) >= ph_.wordStarts[size_t(w)]; });
      after = countWhile(k, +1, [&](int64_t j) { return start(j) <= ph_.wordEnds[size_t(w)]; });
    }
    if (bp) {
      beforePhrase = countWhile(k, -1, [&](int64_t j) { return start(j) >= ph_.phraseStarts[size_t(p)]; });
      afterPhrase = countWhile(k, +1, [&](int64_t j) { return start(j) <= ph_.phraseEnds[size_t(p)]; });
      for (int64_t j = k - beforePhrase; j < k; ++j) stressedBefore += stressed(j);
      for (int64_t j = k + 1; j <= k + afterPhrase; ++j) stressedAfter += stressed(j);
    }
    l.add("/B:");
    l.numOrX(b, b && stressed(k));
    l.add("-");
    l.zeroOrX(b);
    l.add("-");
    l.numOrX(b, b ? len(k) : 0);
    l.add("@");
    l.numOrX(bw, 1 + before);
    l.add("-");
    l.numOrX(bw, 1 + after);
    l.add("&");
    l.numOrX(bp, 1 + beforePhrase);
    l.add("-");
    l.numOrX(bp, 1 + afterPhrase);
    l.add("#");
    l.numOrX(bp, 1 + stressedBefore);
    l.add("-");
    l.numOrX(bp, 1 + stressedAfter);
    l.add("$");
    l.zeroOrX(hasK && hasP);
    l.add("-");
    l.zeroOrX(hasK && hasP);
    l.add("!");
    l.numOrX(b, b ? distanceToStressed(k, -1) : 0);
    l.add("-");
    l.numOrX(b, b ? distanceToStressed(k, +1) : 0);
    l.add(";");
    l.zeroOrX(b);
    l.add("-");
    l.zeroOrX(b);
    l.add("|");
    l.text += ph_.GetCurrSyllableVowels(i, vowels_);

    // C: next syllable.
    const bool lastSyllable = hasK && k == nS_ - 1;
    l.add("/C:");
    l.numOrX(hasK, lastSyllable ? 0 : hasK && stressed(k + 1));
    l.add("+");
    l.zeroOrX(hasK);
    l.add("+");
    l.numOrX(hasK, lastSyllable || !hasK ? 0 : len(k + 1));

    // D: previous word.
    l.add("/D:0_");
    l.numOrX(hasW, w == 0 || !hasW ? 0 : ph_.GetSyllableCountInWord(int(w - 1)));

    // E: current word.
    int64_t wordsBefore = 0, wordsAfter = 0;
    const bool ep = hasW && hasP;
    if (ep) {
      // Both loops walk outward from word w until they leave the phrase or the table. For the
      // second of four words they give 1 and 2, written as 2+3.
      for (int64_t j = w - 1; j >= 0 && ph_.wordStarts[size_t(j)] >= ph_.phraseStarts[size_t(p)]; --j) ++wordsBefore;
      for (int64_t j = w + 1; j < nW_ && ph_.wordStarts[size_t(j)] <= ph_.phraseEnds[size_t(p)]; ++j) ++wordsAfter;
    }
    l.add("/E:0+");
    l.numOrX(hasW && !pause, hasW && !pause ? ph_.GetSyllableCountInWord(int(w)) : 0);
    l.add("@");
    l.numOrX(ep, 1 + wordsBefore);
    l.add("+");
    l.numOrX(ep, 1 + wordsAfter);
    l.add("&");
    l.zeroOrX(hasW);
    l.add("+");
    l.zeroOrX(hasW && !pause);
    l.add("#");
    l.zeroOrX(hasW);
    l.add("+");
    l.zeroOrX(hasW);

    // F: next word.
    l.add("/F:0_");
    l.numOrX(hasW, w == nW_ - 1 || !hasW ? 0 : ph_.GetSyllableCountInWord(int(w + 1)));

    // G, H, I: previous, current, next phrase.
    l.add("/G:");
    l.numOrX(hasP, p == 0 || !hasP ? 0 : ph_.GetSyllableCountInPhrase(int(p - 1)));
    l.add("_");
    l.numOrX(hasP, p == 0 || !hasP ? 0 : ph_.GetWordCountInPhrase(int(p - 1)));
    l.add("/H:");
    l.numOrX(hasP, hasP ? ph_.GetSyllableCountInPhrase(int(p)) : 0);
    l.add("=");
    l.numOrX(hasP, hasP ? ph_.GetWordCountInPhrase(int(p)) : 0);
    l.add("^");
    // Unlike the positions above, these are zero-based: phrases before this one, then phrases
    // after it. The second of three phrases gives 1=1.
    l.numOrX(hasP, p);
    l.add("=");
    l.numOrX(hasP, nP_ - 1 - p);
    l.add("|0/I:");
    const bool lastPhrase = hasP && p == nP_ - 1;
    l.numOrX(hasP, lastPhrase || !hasP ? 0 : ph_.GetSyllableCountInPhrase(int(p + 1)));
    l.add("=");
    l.numOrX(hasP, lastPhrase || !hasP ? 0 : ph_.GetWordCountInPhrase(int(p + 1)));

    // J: utterance.
    l.add("/J:");
    l.num(nS_);
    l.add("+");
    l.num(nW_);
    l.add("-");
    // Without countPhrases the total is fixed at 1, while the H field above still uses the real
    // phrase count.
    l.num(countPhrases_ ? nP_ : 1);
    return std::move(l.text);
  }

private:
  bool stressed(int64_t j) const { return stressed_[size_t(j)]; }
  int64_t len(int64_t j) const { return int64_t(ph_.syllableLengths[size_t(j)]); }
  uint64_t start(int64_t j) const { return ph_.syllableStarts[size_t(j)]; }

  // Syllables next to k in one direction, counted while `within` holds.
  template <class Within>
  int64_t countWhile(int64_t k, int step, Within within) const {
    int64_t count = 0;
    for (int64_t j = k + step; j >= 0 && j < nS_ && within(j); j += step) ++count;
    return count;
  }
  // Distance in syllables to the nearest stressed one, or 0 when that side has none; a found one
  // is at least 1 away. With k = 4 and stress on 1 and 6 the results are 3 and 2.
  int64_t distanceToStressed(int64_t k, int step) const {
    for (int64_t j = k + step; j >= 0 && j < nS_; j += step)
      if (stressed(j)) return step > 0 ? j - k : k - j;
    return 0;
  }
  int64_t runBefore(uint64_t i) const {
    // i is decremented only after i > 0 is known, so it can't wrap. For the symbols t . k a, the
    // count at a is 1 and the field reads 2.
    int64_t n = 0;
    while (i > 0 && !isPositionSeparator(ph_.symbols[--i])) ++n;
    return n;
  }
  int64_t runAfter(uint64_t i) const {
    int64_t n = 0;
    while (i + 1 < ph_.symbols.size() && !isPositionSeparator(ph_.symbols[++i])) ++n;
    return n;
  }

  const CPhones& ph_;
  const std::vector<std::string>& vowels_;
  bool countPhrases_;
  int64_t nS_ = 0, nW_ = 0, nP_ = 0;
  std::vector<bool> stressed_;
};

// Process-wide expressions of the question-file reader; built once.
const boost::regex& vowelsRegex() {
  // In Boost's Perl syntax ^ and $ also match at line breaks, so the question may stand on any
  // line of the text. A local static is initialised once even when threads race.
  static const boost::regex re(R"(^QS\s+?"C-Vowel"\s+?\{[^\n]*-([^\n]*)+[^\n]*\}$)", boost::regex::perl);
  return re;
}
const boost::regex& qEntryRegex() {
  // The look-behind and look-ahead are not part of the match, so only the symbol is returned:
  // {*-aa+*,*-ae+*} gives aa and ae.
  static const boost::regex re(R"((?<=[*,{]-)(.*?)(?=\+[*,}]))", boost::regex::perl);
  return re;
}

// Phone symbols are as long as the first vowel; 1 without vowels.
int symbolWidth(const std::vector<std::string>& vowels) {
  return vowels.empty() ? 1 : static_cast<int>(vowels.front().size());
}

}  // namespace

std::vector<std::string> ReadPhonemesAsLabFromString(std::string phonemes, bool countPhrases,
                                                     const std::vector<std::string>& vowels) {
  Trim(phonemes);
  const CPhones phones(phonemes, symbolWidth(vowels));
  // A resource bound, refused before any label is written: the work and
  // memory of one synthesis (labels, feature matrices, both network passes,
  // the waveform) grow with the phone count. The runner's interface speaks a
  // longer string in pieces within it (SplitPhonemesForSynthesis), so the
  // bound never refuses a text. It is not the 32-bit limit of label times,
  // which 2,001 phones need not reach (the duration labels refuse that one
  // where it is met).
  const size_t phoneCount = static_cast<size_t>(
      std::count_if(phones.symbols.begin(), phones.symbols.end(), [](const std::string& s) { return IsPhoneme(s); }));
  if (phoneCount > kMaxPhonesPerCall)
    throw std::invalid_argument("phoneme string of " + std::to_string(phoneCount) + " phones is longer than the " +
                                std::to_string(kMaxPhonesPerCall) + " one synthesis takes");
  const LabelWriter writer(phones, countPhrases, vowels);
  std::vector<std::string> lines;
  lines.reserve(phones.symbols.size());
  for (uint64_t i = 0; i < phones.symbols.size(); ++i)
    if (IsPhoneme(phones.symbols[i])) lines.push_back(writer.line(i));
  return lines;
}

// Greedy cutter: takes as many phones as fit, then moves back to the best boundary seen. A short
// string comes back as a single trimmed piece without added pauses.
std::vector<std::string> SplitPhonemesForSynthesis(std::string phonemes, const std::vector<std::string>& vowels,
                                                   size_t maxPhones) {
  if (maxPhones < 3) throw std::invalid_argument("a piece of a phoneme string needs room for at least 3 phones");
  Trim(phonemes);
  const CPhones phones(phonemes, symbolWidth(vowels));
  const std::vector<std::string>& symbols = phones.symbols;
  size_t total = 0;
  for (const std::string& symbol : symbols) total += IsPhoneme(symbol) ? 1 : 0;
  if (total <= maxPhones) return {phonemes};

  // Room for the two pauses a piece may need at its cut edges.
  const size_t budget = maxPhones - 2;
  const size_t none = symbols.size();
  // Text of the symbols from from up to but not including to. An inner edge gets a pause unless
  // one is there already, so a middle piece ha becomes _ ha _; the string's own outer edges get
  // none.
  auto join = [&](size_t from, size_t to, bool first, bool last) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += symbols[i];
    Trim(text);
    if (!first && text.compare(0, 1, "_") != 0) text.insert(0, "_ ");
    if (!last && (text.empty() || text.back() != '_')) text += " _";
    return text;
  };
  // Phones before each symbol, and where the string's closing run of pauses
  // and blanks begins.
  std::vector<size_t> phonesBefore(symbols.size() + 1, 0);
  // Running totals turn the number of phones left from i into a subtraction: for a, blank, b the
  // table is 0, 1, 1, 2.
  for (size_t i = 0; i < symbols.size(); ++i) phonesBefore[i + 1] = phonesBefore[i] + (IsPhoneme(symbols[i]) ? 1 : 0);
  size_t closingStart = symbols.size();
  while (closingStart > 0 && (IsPause(symbols[closingStart - 1]) || symbols[closingStart - 1] == " ")) --closingStart;

  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < symbols.size()) {
    // The longest run from start within the budget, and the last pause and
    // word boundary inside it that leave the piece a phone to speak.
    size_t count = 0, spoken = 0, i = start;
    size_t pause = none, pauseCount = 0, word = none;
    for (; i < symbols.size(); ++i) {
      if (IsPhoneme(symbols[i])) {
        if (count == budget) break;
        ++count;
        if (!IsPause(symbols[i])) ++spoken;
      }
      // A boundary at start would make no progress, since a shared _ opens the next piece at its
      // own index; one before any spoken phone would give a piece of silence.
      if (i == start || spoken == 0) continue;
      if (IsPause(symbols[i])) {
        pause = i;
        pauseCount = count;
      } else if (symbols[i] == " ") {
        word = i;
      }
    }
    const bool first = start == 0;
    // The closing pauses of the string stay with the last words rather than
    // becoming a piece of their own, when the piece has room for them (it
    // needs no added closing pause then).
    if (i >= closingStart && count + (phonesBefore.back() - phonesBefore[i]) + 1 <= maxPhones) {
      // The + 1 is for the pause join may add in front. With maxPhones 10 and 8 phones taken, one
      // closing pause left fits as 8 + 1 + 1 = 10, two do not. A run that reaches the end of the
      // string also ends here, as count is at most maxPhones - 2.
      pieces.push_back(join(start, symbols.size(), first, true));
      break;
    }
    // Between two phones; stress and syllable marks go with the phone after them.
    size_t end = i;
    while (end > start + 1 && (symbols[end - 1] == "." || symbols[end - 1] == "#")) --end;
    size_t next = end;
    // A pause that uses at least half the budget is preferred even to a later blank. With a budget
    // of 8, a pause as phone 4 wins; as phone 3 it loses to a blank after it.
    const bool pauseLate = pause != none && 2 * pauseCount >= budget;
    const size_t boundary = pauseLate ? pause : (pause != none && (word == none || pause > word)) ? pause : word;
    if (boundary != none) {
      if (symbols[boundary] == " ") {
        end = boundary;
        next = boundary + 1;
      } else {
        // A pause ends this piece; "_" also opens the next one, where it
        // would otherwise be added.
        end = boundary + 1;
        next = symbols[boundary] == "_" ? boundary : boundary + 1;
      }
    }
    pieces.push_back(join(start, end, first, false));
    // next is always greater than start, so the loop ends.
    start = next;
  }
  return pieces;
}

std::vector<std::string> ReadPhonemesAsLab(const std::string& inputPath, bool writeOutput,
                                           const std::string& outputPath, bool countPhrases,
                                           const std::vector<std::string>& vowels) {
  auto logger = Dnn::GetLogger("HtsConverter");
  logger->info("Loading and converting {}", inputPath);
  std::string contents;
  if (std::FILE* in = std::fopen(inputPath.c_str(), "rbe")) {
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) contents.append(buffer, got);
    std::fclose(in);
  } else {
    logger->error("unable to open phoneme file {}", inputPath);
    throw std::runtime_error("unable to open phoneme file: |" + inputPath + "|");
  }
  if (contents.empty()) {
    logger->error("phoneme file {} is empty", inputPath);
    throw std::runtime_error("phoneme file is empty: |" + inputPath + "|");
  }
  // Converted before the output is opened, so a string that is refused leaves an existing file
  // untouched.
  std::vector<std::string> lines = ReadPhonemesAsLabFromString(contents, countPhrases, vowels);
  logger->info("Done converting");
  if (writeOutput) {
    // A dash selects standard output, which belongs to the whole process and is therefore not
    // closed below.
    const bool toStdout = outputPath == "-";
    std::FILE* out = toStdout ? stdout : std::fopen(outputPath.c_str(), "we");
    if (out) {
      for (const std::string& line : lines) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
      }
      if (!toStdout) std::fclose(out);
      logger->info("Label file written to {}", toStdout ? std::string("Standard Output") : outputPath);
    } else {
      logger->error("unable to write label file {}", outputPath);
    }
  }
  return lines;
}

std::vector<std::string> ReadVowelsFromQuestions(const std::string& questionFileText) {
  std::vector<std::string> vowels;
  boost::smatch lineMatch;
  // Only the first match is used. No match gives an empty list, for which symbolWidth answers 1.
  if (!boost::regex_search(questionFileText, lineMatch, vowelsRegex())) return vowels;
  // A named copy, because sregex_iterator keeps iterators into the string it walks; a temporary
  // would be gone before the loop body ran.
  const std::string line = lineMatch.str(0);
  for (boost::sregex_iterator it(line.begin(), line.end(), qEntryRegex()), end; it != end; ++it)
    vowels.push_back(it->str(0));
  // CPhones is given one symbol width for the whole string, so a list such as aa and e is refused
  // here.
  for (const std::string& vowel : vowels)
    if (vowel.size() != vowels.front().size())
      throw std::invalid_argument("Vowel \"" + vowel + "\" in provided questions file not of length " +
                                  std::to_string(vowels.front().size()) + " as the vowels before it.");
  return vowels;
}
