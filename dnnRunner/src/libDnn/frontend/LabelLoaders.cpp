// The two label loaders of the HTS normaliser: label lines of one utterance
// to its label matrix, one row per frame (frame features on) or per phone or
// state. Lines are read and checked first, so the matrix is allocated once
// at its final size and bad input is refused before any question is asked.
#include <algorithm>
#include <cmath>

#include "LabelLine.h"
#include "LabelNormalisation.h"

namespace Dnn::Frontend {

using detail::Fail;

namespace {

// The subphone feature sets. The mode decides which values follow the question answers in a row
// and, with frame features off, how many rows a phone gets.
enum class Mode { Full, MinimalFrame, StateOnly, None, FrameOnly, UniformState, MinimalPhoneme, CoarseCoding };

Mode modeOf(const std::string& name) {
  static const std::pair<const char*, Mode> kModes[] = {
      {"full", Mode::Full},           {"minimal_frame", Mode::MinimalFrame}, {"state_only", Mode::StateOnly},
      {"none", Mode::None},           {"frame_only", Mode::FrameOnly},       {"uniform_state", Mode::UniformState},
      {"minimal_phoneme", Mode::MinimalPhoneme}, {"coarse_coding", Mode::CoarseCoding}};
  for (const auto& [text, mode] : kModes)
    if (name == text) return mode;
  // The constructor refuses any other mode.
  throw std::runtime_error("Unknown value for subphoneFeats: " + name);
}

// One input line after the first pass. The vector of these keeps the index of the input lines,
// empty ones included, so neighbours can be checked and errors can name the line.
struct ParsedLine {
  bool present = false;  // false for an empty element
  bool timed = false;
  int32_t frameCount = 0;
  int32_t stateIndex = 0;     // state alignment: 1...5; a label-only line ends its phone (5)
  int32_t phoneDuration = 0;  // state alignment, at a timed phone start: frames of its five states
  std::string label;          // the label asked the questions (state suffix removed)
};

// Called after each line while rows are being counted, so an oversized utterance is refused before
// its matrix is allocated.
void checkRows(int64_t rows) {
  if (rows > kMaxLabelRows)
    throw std::runtime_error("label matrix of " + std::to_string(rows) + " rows exceeds the limit of " +
                             std::to_string(kMaxLabelRows));
}

}  // namespace

// Both loaders write through raw row pointers, the answers from column 0 and the frame features
// from column m_dictSize. A narrower m_dimension would put those writes outside the row.
void CHTSLabelNormalisation::CheckWidth() const {
  if (m_addFrameFeatures || m_subphoneFeats != "none") {
    if (m_dimension != m_dictSize + m_frameFeatureSize)
      throw std::runtime_error("Assertion failed: m_dimension == m_dictSize + m_frameFeatureSize");
  } else if (m_dimension != m_dictSize) {
    throw std::runtime_error("Assertion failed: m_dimension == m_dictSize");
  }
}

// Works in two passes: the first parses and counts rows, the second fills them. A line is one
// phone, giving a row per frame with frame features on. With them off it gives one row in mode
// "none" and no row in the other modes.
MatrixRXf CHTSLabelNormalisation::LoadLabelsWithPhoneAlignment(const std::vector<std::string>& lines) const {
  CheckWidth();
  auto log = GetLogger("labels");
  const Mode mode = modeOf(m_subphoneFeats);

  std::vector<ParsedLine> parsed(lines.size());
  int64_t rows = 0;
  int32_t labelCount = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    detail::LabelLine line = detail::ReadLabelLine(lines[k]);
    ParsedLine& p = parsed[k];
    p.present = true;
    p.timed = line.timed;
    if (line.timed) p.frameCount = detail::FrameCountOf(line, lines[k]);
    p.label = std::move(line.label);
    ++labelCount;
    // A label-only line keeps a frame count of 0, so it adds no rows when frame features are on.
    rows += m_addFrameFeatures ? p.frameCount : (mode == Mode::None ? 1 : 0);
    checkRows(rows);
  }
  // This loader has frame values for two modes only, while "none" writes just the answers. The
  // test waits for rows > 0, so an utterance without frames returns an empty matrix in any mode.
  if (m_addFrameFeatures && rows > 0 && mode != Mode::MinimalPhoneme && mode != Mode::CoarseCoding &&
      mode != Mode::None)
    Fail(log, spdlog::level::critical, "Unknown subphone_feats type");

  MatrixRXf result = MatrixRXf::Zero(rows, m_dimension);
  Eigen::Index cursor = 0;
  for (const ParsedLine& p : parsed) {
    if (!p.present) continue;
    const int32_t frames = p.frameCount;
    if (!m_addFrameFeatures) {
      if (mode != Mode::None) continue;
      FillLabelVector(p.label, result.row(cursor).data());
      ++cursor;
      continue;
    }
    // Must come before the row pointer is taken, as cursor may already stand past the last row,
    // and before the division by frames.
    if (frames == 0) continue;
    float* first = result.row(cursor).data();
    // The questions are asked once per phone, into its first row; the other frames copy that row's
    // answers.
    FillLabelVector(p.label, first);
    MatrixRXf coarse;
    if (mode == Mode::CoarseCoding) coarse = ExtractCoarseCodingFeaturesRelative(frames);
    const float r = 1.0f / static_cast<float>(frames);
    for (int32_t i = 0; i < frames; ++i) {
      float* row = result.row(cursor + i).data();
      if (i > 0) std::copy(first, first + m_dictSize, row);
      float* f = row + m_dictSize;
      if (mode == Mode::MinimalPhoneme) {
        // Position from the start, position from the end, and length. In a phone of 4 frames the
        // first row gets 0.25, 1 and 4, the last 1, 0.25 and 4.
        f[0] = static_cast<float>(i + 1) * r;
        f[1] = static_cast<float>(frames - i) * r;
        f[2] = static_cast<float>(frames);
      } else if (mode == Mode::CoarseCoding) {
        f[0] = coarse(i, 0);
        f[1] = coarse(i, 1);
        f[2] = coarse(i, 2);
        f[3] = static_cast<float>(frames);
      }
    }
    cursor += frames;
  }
  log->info("Loaded {} labels", labelCount);
  log->debug("Made label matrix of {} frames x {} labels", static_cast<int64_t>(result.rows()),
             static_cast<int64_t>(result.cols()));
  return result;
}

// Works in three passes: parse each line, check the grouping into phones while counting rows, then
// fill the rows. State lines share the answers and the length of the phone they belong to.
MatrixRXf CHTSLabelNormalisation::LoadLabelsWithStateAlignment(const std::vector<std::string>& lines) const {
  CheckWidth();
  auto log = GetLogger("labels");
  log->info("Loaded {} labels", lines.size());
  const Mode mode = modeOf(m_subphoneFeats);

  std::vector<ParsedLine> parsed(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    detail::LabelLine line = detail::ReadLabelLine(lines[k]);
    ParsedLine& p = parsed[k];
    p.present = true;
    p.timed = line.timed;
    if (line.timed) {
      p.frameCount = detail::FrameCountOf(line, lines[k]);
      p.stateIndex = detail::StateIndexOf(line.label, lines[k]);
      // StateIndexOf has just proved that the label ends in three characters "[n]", so the cut
      // cannot go below zero. The questions thus see the same text for all states of a phone.
      p.label = line.label.substr(0, line.label.size() - 3);
    } else {
      // Standing in as the last state makes a label-only line a complete phone, which gets its
      // rows in the modes that count by phone.
      p.stateIndex = 5;
      p.label = std::move(line.label);
    }
  }

  // A timed phone is five consecutive timed lines of states [2] to [6]; its
  // first line carries the phone's length.
  int64_t rows = 0;
  // Later state lines of a phone are accepted only up to this index and only while phoneOpen
  // holds.
  size_t coveredUntil = 0;  // last line index belonging to the open timed phone
  bool phoneOpen = false;
  for (size_t k = 0; k < parsed.size(); ++k) {
    ParsedLine& p = parsed[k];
    if (!p.present) continue;
    if (p.timed && p.stateIndex == 1) {
      int32_t duration = p.frameCount;
      for (size_t j = 1; j <= 4; ++j) {
        // The four lines must follow directly, timed and in state order; an empty line between
        // them also breaks the phone.
        const size_t at = k + j;
        if (at >= parsed.size() || !parsed[at].present || !parsed[at].timed ||
            parsed[at].stateIndex != static_cast<int32_t>(j + 1))
          throw std::runtime_error("state-aligned labels: the phone at line " + std::to_string(k + 1) +
                                   " is not followed by its states [3] to [6]");
        // A 32-bit time spans at most 42949 frames, so five of them cannot overflow the sum.
        duration += parsed[at].frameCount;
      }
      p.phoneDuration = duration;
      coveredUntil = k + 4;
      phoneOpen = true;
    } else if (p.timed && !(phoneOpen && k <= coveredUntil)) {
      throw std::runtime_error("state-aligned labels: line " + std::to_string(k + 1) +
                               " is a state line outside a phone");
    } else if (!p.timed) {
      phoneOpen = false;
    }
    // With frame features each state line adds its frames. Without them a phone is counted once,
    // at state 5: five rows for "state_only", one for "none". These counts must match the cursor
    // steps of the last pass.
    if (m_addFrameFeatures)
      rows += p.frameCount;
    else if (p.stateIndex == 5)
      rows += mode == Mode::StateOnly ? 5 : (mode == Mode::None ? 1 : 0);
    checkRows(rows);
  }
  // "minimal_phoneme" has no values in this loader, although the phone-aligned one supports it.
  if (m_addFrameFeatures && rows > 0 && mode == Mode::MinimalPhoneme)
    Fail(log, spdlog::level::critical, "Unknown subphone_feats type");

  MatrixRXf result = MatrixRXf::Zero(rows, m_dimension);
  std::vector<float> phoneVector(static_cast<size_t>(m_dictSize));
  MatrixRXf coarse;
  int32_t phoneDuration = 0;
  int32_t framesBefore = 0;
  Eigen::Index cursor = 0;
  for (const ParsedLine& p : parsed) {
    if (!p.present) continue;
    // A phone starts at a label-only line or at state 1. Its length, offset and answers are set
    // here and stay in force for states 2 to 5.
    if (!p.timed || p.stateIndex == 1) {
      phoneDuration = p.timed ? p.phoneDuration : 0;
      framesBefore = 0;
      // Questions are asked once per phone, and only of phones that write rows.
      const bool writesRows = m_addFrameFeatures ? phoneDuration > 0 : (mode == Mode::None || mode == Mode::StateOnly);
      if (writesRows) FillLabelVector(p.label, phoneVector.data());
      // One table covers the whole phone and is indexed by pos, so it is not rebuilt for each
      // state.
      if (mode == Mode::CoarseCoding && p.timed) coarse = ExtractCoarseCodingFeaturesRelative(phoneDuration);
    }
    const int32_t frames = p.frameCount;
    if (m_addFrameFeatures) {
      if (frames > 0) {
        const float rs = 1.0f / static_cast<float>(frames);
        // phoneDuration includes this state's frames, so it is above zero whenever frames is.
        const float rp = 1.0f / static_cast<float>(phoneDuration);
        const float s = static_cast<float>(p.stateIndex);
        const float b = static_cast<float>(6 - p.stateIndex);
        for (int32_t i = 0; i < frames; ++i) {
          float* row = result.row(cursor + i).data();
          std::copy(phoneVector.begin(), phoneVector.end(), row);
          float* f = row + m_dictSize;
          // Frame position within the phone, counted across its states.
          const int32_t pos = framesBefore + i;
          switch (mode) {
            case Mode::Full:
              // With state lengths 2, 3, 1, 2 and 2, the first frame of the second state has pos 2
              // and gets 1/3, 1, 3, 2, 4, 10, 0.3, 0.8 and 0.3: place in the state from both ends,
              // state length, state number from both ends, phone length, the state's share, and
              // place in the phone from its end and start.
              f[0] = static_cast<float>(i + 1) * rs;
              f[1] = static_cast<float>(frames - i) * rs;
              f[2] = static_cast<float>(frames);
              f[3] = s;
              f[4] = b;
              f[5] = static_cast<float>(phoneDuration);
              f[6] = static_cast<float>(frames) * rp;
              f[7] = static_cast<float>(phoneDuration - pos) * rp;
              f[8] = static_cast<float>(pos + 1) * rp;
              break;
            case Mode::MinimalFrame:
              f[0] = static_cast<float>(i + 1) * rs;
              f[1] = s;
              break;
            case Mode::StateOnly:
              f[0] = s;
              break;
            case Mode::FrameOnly:
              f[0] = static_cast<float>(pos + 1) * rp;
              break;
            case Mode::UniformState: {
              const float fraction = static_cast<float>(pos + 1) * rp;
              // Ignores the real state borders and splits the phone evenly into five. In a phone
              // of 20 frames pos 7 gives 0.4 and state 2; pos 0 gives 0.25 fifths, which rounds to
              // 0 and is raised to 1.
              const float fifths = 5.0f * fraction;
              f[0] = fraction;
              f[1] = std::max(1.0f, static_cast<float>(std::round(static_cast<double>(fifths))));
              break;
            }
            case Mode::CoarseCoding:
              f[0] = coarse(pos, 0);
              f[1] = coarse(pos, 1);
              f[2] = coarse(pos, 2);
              f[3] = static_cast<float>(phoneDuration);
              break;
            case Mode::None:
            case Mode::MinimalPhoneme:
              break;
          }
        }
        cursor += frames;
      }
    } else if (p.stateIndex == 5) {
      if (mode == Mode::StateOnly) {
        // Five rows per phone whatever its times, differing only in the state number 1 to 5 after
        // the answers.
        for (int j = 0; j < 5; ++j) {
          float* row = result.row(cursor + j).data();
          std::copy(phoneVector.begin(), phoneVector.end(), row);
          row[m_dictSize] = static_cast<float>(j + 1);
        }
        cursor += 5;
      } else if (mode == Mode::None) {
        std::copy(phoneVector.begin(), phoneVector.end(), result.row(cursor).data());
        ++cursor;
      }
    }
    // Added after the rows are written, so that pos in the next state starts where this one ended.
    framesBefore += frames;
  }
  log->debug("Made label matrix of {} frames x {} labels", static_cast<int64_t>(result.rows()),
             static_cast<int64_t>(result.cols()));
  return result;
}

}  // namespace Dnn::Frontend
