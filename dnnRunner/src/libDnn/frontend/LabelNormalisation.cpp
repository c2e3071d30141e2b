/*
 * Turns an HTS question file into matchers, once, in the constructor, and then answers the
 * questions for a label line as a row of floats. Wildcards2regex rewrites a pattern as
 * regular-expression text, and classify picks a plain string test for it where it can and a
 * compiled Boost search otherwise. The loader numbers the questions of each kind in map keys, from
 * which the constructor rebuilds vectors in file order, because that order fixes the columns.
 * FillLabelVector then writes binary answers first and continuous ones after them. The
 * coarse-coding table is also built up front, for one subphone mode only.
 */
#include "LabelNormalisation.h"

#include <omp.h>

#include <cstring>
#include <sstream>

#include "DnnStringUtils.h"
#include "LabelLine.h"
#include "NormPdf.h"
#include "talvex_vfs_loader.h"
#include "vfs/vfs.h"

namespace Dnn::Frontend {

using detail::Fail;

// ---------------------------------------------------------------------------
// Regular-expression text helpers

namespace {

// strchr also finds the terminator of set, so without the first test a NUL character would count
// as a member.
bool isIn(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Resource bounds of a question file, on the work and memory of a voice:
// every question is a column of every label matrix and every pattern a
// matcher tried on every label, so without them a file alone would decide
// how much each synthesis costs. Trained sets hold hundreds of questions.
// They are no limit of the label format (nor of its 32-bit times).
constexpr size_t kMaxQuestions = 20000;
constexpr size_t kMaxQuestionPatterns = 200000;

const char* const kEscapedChars = ".^$|()[]{}*+?\\";
// Differs from the set above: '-' and '#' are unescaped but never escaped again, and parentheses
// are escaped but not unescaped. Text with "\-" or "\(" therefore fails the round trip in
// regex_has_regex_char and counts as a real expression.
const char* const kUnescapedChars = "^\\*+?|{[}]-$.#";

}  // namespace

std::string regex_fix(const std::string& s) { return Replace(s, "\\-", "-"); }

std::string regex_escape(const std::string& s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    if (isIn(c, kEscapedChars)) out += '\\';
    out += c;
  }
  return out;
}

std::string regex_unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Skips the backslash so that the character after it is copied as it is. A backslash at the
    // end, or before a character outside the set as in "\d", stays.
    if (s[i] == '\\' && i + 1 < s.size() && isIn(s[i + 1], kUnescapedChars)) ++i;
    out += s[i];
  }
  return out;
}

// A literal in escaped form survives the round trip: "a\.b" becomes "a.b" and then "a\.b" again.
// "a.b" comes back as "a\.b" and "\d" as "\\d", so both count as expressions.
bool regex_has_regex_char(const std::string& s) { return regex_escape(regex_unescape(s)) != s; }

// ---------------------------------------------------------------------------
// Question set

std::string CHTSLabelNormalisation::Wildcards2regex(std::string& pattern, bool convertNumberPattern) {
  std::string prefix, suffix;
  // Anchors are added only to a pattern with a star: "ab*" gives "^ab", "*ab" gives "ab$", "a*b"
  // gives "^a.*b$", while plain "ab" may occur anywhere. The test also keeps front() and back()
  // off an empty string.
  if (pattern.find('*') != std::string::npos) {
    if (pattern.front() != '*') prefix = "^";
    if (pattern.back() != '*') suffix = "$";
  }
  std::string text = pattern;
  // Outer stars go before the inner ones become ".*"; left in, they would turn a plain literal
  // into an expression and cost classify its cheap string tests.
  Trim(text, '*');
  text = ReEscape(text);
  text = Replace(text, "\\*", ".*");
  text = prefix + text + suffix;
  // Escaping has also turned the number groups into literal text. Only these two exact spellings
  // are turned back into capture groups, which FillContinuousAnswers needs to read a number.
  if (convertNumberPattern) {
    static const std::string digits = "(\\d+)";
    static const std::string decimal = "([\\d\\.]+)";
    static const std::string escapedDigits = ReEscape(digits);
    static const std::string escapedDecimal = ReEscape(decimal);
    text = Replace(text, escapedDigits, digits);
    text = Replace(text, escapedDecimal, decimal);
  }
  pattern = text;
  return text;
}

namespace {

// Tries the cheap forms first: "ab" is type 0, "^ab" type 1 and "ab$" type 2. "^ab$" fits none of
// them, as one anchor is always left in the remainder, so it is compiled as type 3. The pattern
// "*" arrives here as empty text and becomes an empty type 0 literal, which matches every label.
FastRegex classify(const std::string& r) {
  FastRegex m;
  if (!regex_has_regex_char(r)) {
    m.matchType = 0;
    m.literal = regex_unescape(r);
  } else if (!r.empty() && r.front() == '^' && !regex_has_regex_char(r.substr(1))) {
    m.matchType = 1;
    m.literal = regex_unescape(r.substr(1));
  } else if (!r.empty() && r.back() == '$' && !regex_has_regex_char(r.substr(0, r.size() - 1))) {
    m.matchType = 2;
    m.literal = regex_unescape(r.substr(0, r.size() - 1));
  } else {
    m.matchType = 3;
    m.regex = boost::regex(r);
  }
  return m;
}

}  // namespace

std::pair<BinaryQuestionMap, ContinuousQuestionMap> CHTSLabelNormalisation::LoadQuestionSetContinous(
    vfs::Root& root, const std::string& fileName) {
  auto log = GetLogger("labels");
  // A file that is absent or cannot be read, one past the size limit of a
  // table included, gives an empty question set without a message.
  vfs::File* file = root.GetFile(fileName.c_str());
  std::string content;
  if (file) {
    try {
      content = talvex_vfs_loader::vfsReadFile(file, talvex_vfs_loader::EntryKind::Table);
    } catch (const std::exception&) {
      content.clear();
    }
  }
  talvex_vfs_loader::VFSTextStdStreamIn in(content);

  BinaryQuestionMap binary;
  ContinuousQuestionMap continuous;
  auto invalid = [&log](const std::string& line) {
    Fail(log, spdlog::level::critical, "The question set is not defined correctly: " + line);
  };
  std::string line;
  size_t patternCount = 0;
  while (std::getline(in, line)) {
    // Skips blank lines, and any other line of up to five characters, without an error.
    if (line.size() <= 5) continue;
    // Tested before the line is parsed, so exactly kMaxQuestions questions are accepted and the
    // next line of more than five characters throws.
    if (binary.size() + continuous.size() >= kMaxQuestions)
      Fail(log, spdlog::level::critical,
           "The question set has more than " + std::to_string(kMaxQuestions) + " questions");
    const std::vector<std::string> words = Split(line, ' ');
    const std::string& keyword = words.front();
    const bool isContinuous = keyword == "CQS";
    if (!isContinuous && keyword != "QS") invalid(line);
    const std::string name = words.size() > 1 ? words[1] : std::string();

    const size_t open = line.find('{');
    if (open == std::string::npos) invalid(line);
    std::string list = line.substr(open + 1);
    // The list ends at the next brace of either kind, or at the end of the line when there is
    // none.
    list = list.substr(0, list.find_first_of("{}"));
    Trim(list);
    std::vector<std::string> patterns = Split(list, ',');
    patternCount += patterns.size();
    if (patternCount > kMaxQuestionPatterns)
      Fail(log, spdlog::level::critical,
           "The question set has more than " + std::to_string(kMaxQuestionPatterns) + " patterns");

    if (isContinuous) {
      if (patterns.size() != 1) invalid(line);
      std::string r = Wildcards2regex(patterns[0], true);
      // The key is the count before insertion, so each kind runs "0", "1", ... without gaps; the
      // constructor's at() calls depend on that.
      continuous.emplace(std::to_string(continuous.size()), boost::regex(r));
    } else {
      std::vector<FastRegex> matchers;
      matchers.reserve(patterns.size());
      for (std::string& pattern : patterns) {
        std::string r = Wildcards2regex(pattern, false);
        // Patterns of a question with "LL-" in its name must match at the start of the label, so
        // "*ab*" ends up as "^ab" here instead of "ab".
        if (name.find("LL-") != std::string::npos && (r.empty() || r.front() != '^')) r = "^" + r;
        // regex_fix has to come first: regex_escape never writes "\-", so a literal holding it
        // would be taken for an expression and compiled.
        matchers.push_back(classify(regex_fix(r)));
      }
      binary.emplace(std::to_string(binary.size()), std::move(matchers));
    }
  }
  return {std::move(binary), std::move(continuous)};
}

std::pair<std::unordered_map<std::string, std::vector<std::string>>, std::unordered_map<std::string, std::string>>
CHTSLabelNormalisation::LoadQuestionSet(vfs::Root& /*root*/, const std::string& path) {
  // Unlike the loader above, this one checks neither keywords nor braces and numbers both kinds of
  // question in one sequence, so its keys differ from the other loader's once the kinds are mixed.
  // Patterns keep their stars.
  std::unordered_map<std::string, std::vector<std::string>> patterns;
  std::unordered_map<std::string, std::string> lines;
  for (const std::string& line : detail::ReadHostFileLines(path)) {
    if (line.size() <= 5) continue;
    const size_t open = line.find('{');
    std::string list = open == std::string::npos ? std::string() : line.substr(open + 1);
    list = list.substr(0, list.find_first_of("{}"));
    const std::string key = std::to_string(lines.size());
    patterns[key] = Split(list, ',');
    lines[key] = line;
  }
  GetLogger("labels")->debug("Loaded question set with {} questions", patterns.size());
  return {std::move(patterns), std::move(lines)};
}

// ---------------------------------------------------------------------------
// Construction

CHTSLabelNormalisation::CHTSLabelNormalisation(vfs::Root& root, const std::string& questionFile,
                                               bool addFrameFeatures, const std::string& subphoneFeats,
                                               bool continuousFlag)
    : CLabelNormalisation(std::string(), std::string()),
      m_continuousFlag(continuousFlag),
      m_addFrameFeatures(addFrameFeatures),
      m_subphoneFeats(subphoneFeats) {
  auto log = GetLogger("labels");
  try {
    auto questions = LoadQuestionSetContinous(root, questionFile);
    // The map has no order of its own; fetching by number puts the questions back in file order,
    // which is the column order of every label row.
    m_binaryQuestions.reserve(questions.first.size());
    for (size_t i = 0; i < questions.first.size(); ++i)
      m_binaryQuestions.push_back(std::move(questions.first.at(std::to_string(i))));
    m_continuousQuestions = std::move(questions.second);
  } catch (const std::exception& e) {
    // Errors from Boost for a pattern that does not compile arrive here as well.
    log->critical("Error whilst loading HTS question set: {}", e.what());
    throw;
  }
  for (size_t i = 0; i < m_continuousQuestions.size(); ++i)
    m_continuousOrder.push_back(m_continuousQuestions.at(std::to_string(i)));
  m_dictSize = static_cast<int32_t>(m_binaryQuestions.size() + m_continuousQuestions.size());

  // The number of frame-feature columns that each subphone mode adds after the answers.
  static const std::pair<const char*, int32_t> kModes[] = {
      {"full", 9},           {"minimal_frame", 2}, {"state_only", 1},      {"none", 0},
      {"frame_only", 1},     {"uniform_state", 2}, {"minimal_phoneme", 3}, {"coarse_coding", 4}};
  bool known = false;
  for (const auto& [mode, size] : kModes) {
    if (m_subphoneFeats == mode) {
      m_frameFeatureSize = size;
      known = true;
      break;
    }
  }
  if (!known) Fail(log, spdlog::level::critical, "Unknown value for subphoneFeats: " + m_subphoneFeats);
  if (m_subphoneFeats == "coarse_coding") m_coarseCodingFeatures = ComputeCoarseCodingFeatures(3);

  // With 400 questions and mode "full" the width is 400 + 9 = 409. Without questions it is 0, not
  // 9, whatever the mode.
  m_dimension = m_dictSize == 0 ? 0 : m_dictSize + m_frameFeatureSize;
  log->debug("HTS-derived input feature dimension is {} + {} = {}", m_dictSize, m_frameFeatureSize, m_dimension);
}

CHTSLabelNormalisation::~CHTSLabelNormalisation() = default;

// ---------------------------------------------------------------------------
// Question matching

namespace {

bool matches(const FastRegex& m, const std::string& label) {
  switch (m.matchType) {
    case 0:
      return m.literal.empty() || label.find(m.literal) != std::string::npos;
    case 1:
      return std::strncmp(label.c_str(), m.literal.c_str(), m.literal.size()) == 0;
    case 2:
      // The size test must come first, since the unsigned subtraction below would wrap for a label
      // shorter than the literal.
      return m.literal.size() <= label.size() &&
             label.compare(label.size() - m.literal.size(), m.literal.size(), m.literal) == 0;
    case 3:
      return boost::regex_search(label.begin(), label.end(), m.regex);
    default:
      return false;
  }
}

}  // namespace

// out needs room for one float per binary question. A question is 1 as soon as one of its patterns
// matches. Each iteration writes only its own out[i], so the answers themselves need no locking.
void CHTSLabelNormalisation::FillBinaryAnswers(const std::string& label, float* out) const {
  const int64_t n = static_cast<int64_t>(m_binaryQuestions.size());
  // A pattern may fail to match (Boost gives up on a search that grows too
  // complex). No exception may leave the parallel region: the failure of
  // the lowest question index is kept, so the report does not depend on
  // the number of threads.
  int64_t failedQuestion = n;
  std::string failure;
#pragma omp parallel for schedule(static)
  for (int64_t i = 0; i < n; ++i) {
    float answer = 0.0f;
    try {
      for (const FastRegex& m : m_binaryQuestions[static_cast<size_t>(i)]) {
        if (matches(m, label)) {
          answer = 1.0f;
          break;
        }
      }
    } catch (const std::exception& e) {
#pragma omp critical(dnn_frontend_match_failure)
      {
        // The comparison and both writes share one critical section, so index and message always
        // belong to the same question.
        if (i < failedQuestion) {
          failedQuestion = i;
          failure = e.what();
        }
      }
    }
    out[i] = answer;
  }
  if (failedQuestion < n)
    Fail(GetLogger("labels"), spdlog::level::err,
         "HTS question " + std::to_string(failedQuestion) + " cannot be matched against label " + label + ": " +
             failure);
}

void CHTSLabelNormalisation::FillContinuousAnswers(const std::string& label, float* out) const {
  for (size_t i = 0; i < m_continuousOrder.size(); ++i) {
    boost::cmatch match;
    bool found = false;
    try {
      found = boost::regex_search(label.c_str(), match, m_continuousOrder[i]);
    } catch (const std::runtime_error& e) {
      Fail(GetLogger("labels"), spdlog::level::err,
           "continuous HTS question " + std::to_string(i) + " cannot be matched against label " + label + ": " +
               e.what());
    }
    if (!found) {
      // The number groups capture only digits and dots, never a sign, so -1 cannot be mistaken for
      // a captured value.
      out[i] = -1.0f;
      continue;
    }
    const std::string captured = match.size() > 1 ? match[1].str() : std::string();
    out[i] = static_cast<float>(std::stod(captured));
  }
}

void CHTSLabelNormalisation::FillLabelVector(const std::string& label, float* out) const {
  FillBinaryAnswers(label, out);
  // The continuous answers start right behind the binary ones; with 400 binary questions the first
  // goes to out[400].
  FillContinuousAnswers(label, out + m_binaryQuestions.size());
}

MatrixRXf CHTSLabelNormalisation::PatternMatchingBinary(const std::string& label) const {
  MatrixRXf row(1, static_cast<Eigen::Index>(m_binaryQuestions.size()));
  FillBinaryAnswers(label, row.data());
  return row;
}

MatrixRXf CHTSLabelNormalisation::PatternMatchingContinousPosition(const std::string& label) const {
  MatrixRXf row = MatrixRXf::Zero(1, static_cast<Eigen::Index>(m_continuousOrder.size()));
  FillContinuousAnswers(label, row.data());
  return row;
}

// ---------------------------------------------------------------------------
// Coarse coding

MatrixRXf CHTSLabelNormalisation::ComputeCoarseCodingFeatures(int32_t numStates) {
  if (numStates != 3) throw std::runtime_error("Assertion failed: numStates == 3");
  constexpr int kPoints = 600;
  struct Bump {
    float low, high, mean;
  };
  // Each range reaches 1.5 to either side of its mean, so the rows hold the same bump shape,
  // shifted by 0.5 from one to the next.
  static const Bump kBumps[3] = {{-1.5f, 1.5f, 0.0f}, {-1.0f, 2.0f, 0.5f}, {-0.5f, 2.5f, 1.0f}};
  MatrixRXf table = MatrixRXf::Zero(3, kPoints);
  for (int r = 0; r < 3; ++r) {
    const Bump& b = kBumps[r];
    const float step = (b.high - b.low) / static_cast<float>(kPoints - 1);
    MatrixRXf grid(1, kPoints);
    for (int k = 0; k < kPoints; ++k) {
      const float offset = static_cast<float>(k) * step;
      // The last point is set to high directly, so that rounding in the step cannot move the end
      // of the range.
      grid(0, k) = k == kPoints - 1 ? b.high : b.low + offset;
    }
    table.row(r) = Dnn::normpdf<float>(grid, b.mean, 0.4f);
  }
  return table;
}

MatrixRXf CHTSLabelNormalisation::ExtractCoarseCodingFeaturesRelative(int32_t frameCount) const {
  if (frameCount < 0) throw std::runtime_error("negative frame count for coarse coding");
  // The table is empty in the other modes; this check is what keeps the column indices below
  // within bounds.
  if (m_coarseCodingFeatures.rows() != 3 || m_coarseCodingFeatures.cols() != 600)
    throw std::runtime_error("coarse coding requested outside the mode \"coarse_coding\"");
  MatrixRXf block = MatrixRXf::Zero(frameCount, 3);
  if (frameCount == 0) return block;
  // Spreads the frames over 200 table columns, about 1.0 on the bumps' axis. Four frames give a
  // step of 50 and o = 0, 50, 100, 150.
  const float step = 200.0f / static_cast<float>(frameCount);
  for (int32_t i = 0; i < frameCount; ++i) {
    const float a = static_cast<float>(i) * step;
    const int o = static_cast<int>(a);
    // The offsets 300, 200 and 100 line the rows up at position 0 of their axes. The first column
    // thus peaks at the first frame, the second halfway through, and the third rises towards the
    // end. Since o does not exceed 200, the highest index is 500, inside the 600 columns.
    block(i, 0) = m_coarseCodingFeatures(0, o + 300);
    block(i, 1) = m_coarseCodingFeatures(1, o + 200);
    block(i, 2) = m_coarseCodingFeatures(2, o + 100);
  }
  return block;
}

}  // namespace Dnn::Frontend
