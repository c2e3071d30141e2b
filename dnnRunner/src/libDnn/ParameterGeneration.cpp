/*
 * Turns network output matrices into named matrices in memory, one input at a time. The duration
 * pass rounds predicted values to whole frame counts. The acoustic pass finds where each stream's
 * columns start, cuts them out, optionally smooths them with the variances kept in m_variances,
 * marks unvoiced pitch frames and finally overwrites frames labelled as silence. LoadCovariance
 * has to run before AcousticDecomposition, which looks the variances up even when smoothing is
 * off. Results are stored as the loops go, so those of earlier inputs remain when a later one
 * throws.
 */
#include "ParameterGeneration.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "BinaryIOCollection.h"
#include "Configuration.h"
#include "DnnStringUtils.h"

namespace Dnn::Frontend {

namespace {

// log(20): log-F0 values below it (F0 under 20 Hz) count as unvoiced.
constexpr double kMinimumVoicedLogF0 = 2.995732273553991;
// Label times are in 100 ns units; frames are 5 ms.
constexpr double kFramesPer100ns = 2e-5;

// The directory carries no trailing slash and is empty when the name has none; JoinName relies on
// both.
struct NameParts {
  std::string directory;
  std::string id;
};

// "gen/utt1.cmp" -> ("gen", "utt1"); a file part starting with '.' is the id whole.
NameParts SplitName(const std::string& name) {
  NameParts parts;
  const size_t slash = name.find_last_of('/');
  std::string file = name;
  if (slash != std::string::npos) {
    parts.directory = name.substr(0, slash);
    file = name.substr(slash + 1);
  }
  // Only the last dot ends the id, so "a/b/utt.v2.cmp" gives directory "a/b" and id "utt.v2".
  const size_t dot = file.find_last_of('.');
  parts.id = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
  return parts;
}

std::string JoinName(const std::string& directory, const std::string& file) {
  return directory.empty() ? file : directory + "/" + file;
}

// Both passes call this before they address columns by number, so a matrix of another width is
// refused rather than read at the wrong place.
void CheckColumns(const Dnn::MatrixFile& input, int cmp) {
  if (input.data.cols() != cmp) throw std::runtime_error("Assertion failed: features.cols() == cfg.cmpDim");
}

// Columns of the network output per stream, by vocoder type.
std::map<std::string, Eigen::Index> StartColumns(const Dnn::Configuration::CConfiguration& cfg) {
  std::vector<std::string> order;
  if (cfg.vocoder_type == "PARAVOC") order = {"mgc", "vuv", "lf0", "bap"};
  else if (cfg.vocoder_type == "LPCVOX") order = {"pc", "bark", "pp"};
  // Each start is the sum of the widths before it. With PARAVOC widths mgc 180, vuv 1, lf0 3 and
  // bap 75 the starts are 0, 180, 181 and 184. Another vocoder type leaves the map empty, and a
  // listed stream without a width throws from at().
  std::map<std::string, Eigen::Index> starts;
  Eigen::Index column = 0;
  for (const std::string& stream : order) {
    starts[stream] = column;
    column += cfg.stream_output_dims.at(stream);
  }
  return starts;
}

}  // namespace

// The unvoiced value of -1e10 lies far below the voiced threshold, so a marked frame cannot be
// mistaken for a real log-F0.
CParameterGeneration::CParameterGeneration(const std::vector<std::string>& generatedFeatures, bool enforceSilence)
    : m_generatedFeatures(generatedFeatures), m_enforceSilence(enforceSilence), m_unvoicedValue(-1.0e10f) {}

int CParameterGeneration::CheckSilencePattern(const std::string& label,
                                              const std::vector<std::string>& patterns) const {
  // The pattern is copied because Trim changes it. "*-sil+*" becomes "-sil+" and is then searched
  // for anywhere in the label; a star inside a pattern stays an ordinary character.
  for (std::string pattern : patterns) {
    Trim(pattern, '*');
    if (pattern.empty() || label.find(pattern) != std::string::npos) return 1;
  }
  return 0;
}

void CParameterGeneration::LoadCovariance(vfs::Root& root, const std::unordered_map<std::string, std::string>& files,
                                          const std::unordered_map<std::string, int>& dimensions) {
  for (const auto& [stream, file] : files) {
    const MatrixRXf values = IOFuncs::CBinaryIOCollection::LoadBinaryFile(root, file, 1);
    const int32_t width = dimensions.at(stream);
    // The negative test comes first because head() needs a valid length; a file with more values
    // than the width is accepted and its tail ignored.
    if (width < 0 || values.rows() < width) {
      throw std::runtime_error("Variance file " + file + " holds " + std::to_string(values.rows()) +
                               " values; stream " + stream + " needs " + std::to_string(width));
    }
    // Stored as a row so that AcousticDecomposition can repeat it once per frame. Loading a stream
    // again replaces its earlier variances.
    m_variances[stream] = values.col(0).head(width).transpose();
  }
}

void CParameterGeneration::DurationDecomposition(std::vector<Dnn::MatrixFile>& in, std::vector<Dnn::MatrixFile>& out,
                                                 const Dnn::Configuration::CConfiguration& cfg) const {
  auto log = GetLogger("param_generation");
  log->debug("DurationDecomposition for {} files", in.size());
  // Both size checks come before begin() is dereferenced below, which needs exactly one entry.
  if (cfg.stream_output_dims.size() > 1) {
    const char* message = "We don't support any additional features along with duration as of now.";
    log->critical(message);
    throw std::runtime_error(message);
  }
  if (cfg.stream_output_dims.empty()) {
    throw std::runtime_error("The duration configuration names no output stream.");
  }
  const std::string& durationStream = cfg.stream_output_dims.begin()->first;

  for (size_t k = 0; k < in.size(); ++k) {
    const Dnn::MatrixFile& input = in[k];
    const NameParts parts = SplitName(input.name);
    CheckColumns(input, cfg.cmp);

    const MatrixRXf& features = input.data;
    // CheckColumns has already tied the matrix width to cmp, so column 5 exists whenever cmp
    // exceeds 5. With 5 or fewer columns all of them are kept.
    const Eigen::Index firstColumn = cfg.cmp > 5 ? 5 : 0;
    const Eigen::Index columns = cfg.cmp > 5 ? 1 : features.cols();
    MatrixRXf frames(features.rows(), columns);
    for (Eigen::Index r = 0; r < features.rows(); ++r) {
      for (Eigen::Index c = 0; c < columns; ++c) {
        // Nearest integer, halves away from zero, at least one frame. Values
        // beyond the int32 range (or NaN) are limited before converting.
        double rounded = std::round(double(features(r, firstColumn + c)));
        // Written as a negated comparison so that NaN, which fails every ordering test, also
        // becomes 1. An output of 2.5 gives 3 frames, while 0.2 and -4 both give 1.
        if (!(rounded >= 1.0)) rounded = 1.0;
        if (rounded > double(std::numeric_limits<int32_t>::max())) rounded = std::numeric_limits<int32_t>::max();
        frames(r, c) = float(static_cast<int32_t>(rounded));
      }
    }
    log->info("Processing {:4d} of {:4d}: {}", k + 1, in.size(), input.name);
    Dnn::MatrixFile result;
    result.name = JoinName(parts.directory, parts.id + cfg.stream_file_extensions.at(durationStream));
    result.data = std::move(frames);
    out.push_back(std::move(result));
    // The name is read back from out because result has been moved from.
    log->debug("Wrote to file {}", out.back().name);
  }
}

void CParameterGeneration::AcousticDecomposition(std::vector<std::vector<std::string>>& labels,
                                                 std::vector<Dnn::MatrixFile>& in, AcousticStreams& out,
                                                 const Dnn::Configuration::CConfiguration& cfg) const {
  auto log = GetLogger("paramGeneration");
  log->debug("AcousticDecomposition for {} files", in.size());
  const std::map<std::string, Eigen::Index> starts = StartColumns(cfg);
  RowVector deltaWindow(3), accelerationWindow(3);
  // Central difference and second difference over the previous, current and next frame: for the
  // values 1, 2, 4 they give 1.5 and 1.
  deltaWindow << -0.5f, 0.0f, 0.5f;
  accelerationWindow << 1.0f, -2.0f, 1.0f;
  const CMLParameterGenerationFast mlpg(deltaWindow, accelerationWindow);
  const auto vuvStart = starts.find("vuv");

  for (size_t k = 0; k < in.size(); ++k) {
    const Dnn::MatrixFile& input = in[k];
    const NameParts parts = SplitName(input.name);
    CheckColumns(input, cfg.cmp);
    const MatrixRXf& features = input.data;
    const Eigen::Index T = features.rows();
    log->info("Processing {:4d} of {:4d}: {}", k + 1, in.size(), input.name);

    // The key is the id without its directory, so inputs that share an id write into the same
    // entry and the later one replaces the streams.
    auto& streams = out[parts.id];
    // Carries only the output name; its matrix is empty.
    streams["wav"] = Dnn::MatrixFile{JoinName(parts.directory, parts.id + ".wav"), MatrixRXf()};

    for (const std::string& s : m_generatedFeatures) {
      log->debug(" feature: {}", s);
      const Eigen::Index width = cfg.stream_output_dims.at(s);
      const auto start = starts.find(s);
      // A stream absent from the vocoder's layout is read from column 0.
      const Eigen::Index c = start == starts.end() ? 0 : start->second;
      // middleCols needs a range inside the matrix, so the range is checked before the cut. A
      // start of 184 with width 75 ends at column 258 and needs at least 259 columns.
      if (width < 0 || c + width > features.cols()) {
        throw std::runtime_error("Stream " + s + " (columns " + std::to_string(c) + " to " +
                                 std::to_string(c + width - 1) + ") lies outside the " +
                                 std::to_string(features.cols()) + " network output columns");
      }
      const MatrixRXf means = features.middleCols(c, width);
      const RowVector& variance = m_variances.at(s);
      // One variance row serves the whole utterance; it is repeated T times to give each frame of
      // means its own row.
      const MatrixRXf variances = variance.replicate(T, 1);

      // A third of the columns are static values, the rest deltas and accelerations, so width 3
      // asks for one dimension. Without smoothing the stream keeps all its columns.
      MatrixRXf stream = cfg.do_MLPG ? mlpg.Generation(means, variances, int(width / 3)) : means;
      log->debug(" feature dimensions: {} by {}", stream.rows(), stream.cols());

      if ((s == "lf0" || s == "F0") && vuvStart != starts.end() && stream.cols() > 0) {
        for (Eigen::Index i = 0; i < T; ++i) {
          // The decision uses the raw vuv output, not a smoothed one. A vuv of 0.3 marks the frame
          // whatever its pitch; 0.8 with a log-F0 of 2.5 is also marked, being under the
          // threshold, and exactly 0.5 counts as voiced.
          const bool unvoiced = features(i, vuvStart->second) < 0.5f;
          if (unvoiced || double(stream(i, 0)) < kMinimumVoicedLogF0) stream(i, 0) = m_unvoicedValue;
        }
      }

      Dnn::MatrixFile file;
      file.name = JoinName(parts.directory, parts.id + cfg.stream_file_extensions.at(s));

      // Runs after the voicing step so that silence has the last word. Inputs beyond the end of
      // labels keep their streams unchanged.
      if (m_enforceSilence && k < labels.size()) {
        const float silence = (s == "lf0" || s == "F0" || s == "mag") ? m_unvoicedValue : 0.0f;
        for (std::string& line : labels[k]) {
          Trim(line);
          if (line.empty()) continue;
          const std::vector<std::string> fields = ReSplit(line, "\\s+");
          // Start, end and label are all needed; shorter lines are skipped.
          if (fields.size() < 3) continue;
          if (!CheckSilencePattern(fields[2], cfg.silence_pattern)) continue;
          // Times are cut down to whole frames and the end is exclusive: 1260000 to 2510000 gives
          // 25.2 and 50.2, so frames 25 to 49 are overwritten. A range starting past the last
          // frame leaves the loop below empty.
          const double first = std::trunc(std::atoi(fields[0].c_str()) * kFramesPer100ns);
          const double last = std::trunc(std::atoi(fields[1].c_str()) * kFramesPer100ns);
          // Ranges are kept inside the stream's frames.
          const Eigen::Index from = Eigen::Index(std::max(0.0, first));
          const Eigen::Index to = Eigen::Index(std::min(double(stream.rows()), std::max(0.0, last)));
          for (Eigen::Index f = from; f < to; ++f) stream.row(f).setConstant(silence);
        }
      }

      file.data = std::move(stream);
      // Copied for the log line, since file is moved into the map before it is written.
      const std::string name = file.name;
      streams[s] = std::move(file);
      log->debug(" wrote to file {}", name);
    }
  }
}

}  // namespace Dnn::Frontend
