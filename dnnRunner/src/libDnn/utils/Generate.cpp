/*
 * Runs utterances through one of two vocoders, picked by GenerateWav. The PARAVOC route converts a
 * whole utterance at a time: mel cepstra become a spectrogram, lf0 becomes f0 and bap an
 * aperiodicity table, from which Synthesis fills the waveform. The LPCVOX route averages pairs of
 * frames into feature vectors and synthesizes 160 samples from each, with one vocoder state for
 * the whole call. Both check the stream shapes before converting anything and give the handler
 * finished buffers only. Stop requests are looked for between steps, or after each LPCVOX frame.
 */
#include "Generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "Configuration.h"
#include "lpcvox.h"
#include "paravoc.h"

namespace Dnn::Utils {

namespace {

// Marks an lf0 frame without pitch. It is compared for exact equality, so the streams must carry
// precisely this float.
const float kUnvoiced = -1.0e10f;

// A stop request ends the call; what the utterance built is released by the
// owners on the way out.
struct Stopped {};

// Call this only inside the try block of WavgenStraightTypeVocoder, which is where Stopped is
// caught. Stopped does not derive from std::exception, so a handler for that type would not take
// it.
void poll(const GeneratorOutputHandler& handler) {
  if (handler.IsStopRequested()) throw Stopped{};
}

// The stream of an utterance; a missing one is a std::out_of_range.
const MatrixFile& stream(const CGenerate::Streams& streams, const std::string& utterance, const std::string& name) {
  return streams.at(utterance).at(name);
}

// PostFilter also receives the mgc width, coefficient, order and frame length as separate
// arguments. Both sets come from the same configuration and have to stay equal.
paravoc::PostFilterConfig postFilterConfig(const Configuration::CConfiguration& cfg) {
  paravoc::PostFilterConfig config;
  config.mgcWidth = cfg.mgc;
  config.postfilterCoef = cfg.postfilter_coef;
  config.minimumPhaseOrder = cfg.minimum_phase_order;
  config.frameLength = cfg.framelength;
  config.sampleRate = cfg.samplerate;
  config.doPostFiltering = cfg.do_post_filtering;
  return config;
}

}  // namespace

// Truncation goes towards zero: 0.5 gives 16383.5 and so 16383, and -0.5 gives -16383. A value of
// -1.0 gives -32767; -32768 is reached only by values slightly below -1.0.
int16_t CGenerate::ToSample(double y) {
  const double scaled = y * 32767.0;
  // Must come before the limits: comparisons with NaN are false, so a NaN would pass both and
  // reach the integer cast, where its result is undefined.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<int16_t>(static_cast<int32_t>(scaled));
}

// The scale names are matched exactly, so "bark" raises like any unknown name.
float CGenerate::SettleAlpha(const Configuration::CConfiguration& cfg) {
  const picojson::value& value = cfg.fw_alpha;
  if (value.is<double>()) return static_cast<float>(value.get<double>());
  if (value.is<std::string>()) {
    const std::string& scale = value.get<std::string>();
    if (scale == "Bark") return paravoc::BarkAlpha(cfg.samplerate);
    if (scale == "ERB") return paravoc::ErbAlpha(cfg.samplerate);
    char zero[32];
    std::snprintf(zero, sizeof zero, "%f", 0.0);
    throw std::runtime_error("cfg.fwAlpha=" + scale + " not implemented, the frequency warping coefficient " + zero +
                             " cannot be deduced.");
  }
  // Reached by values that are neither number nor string, such as null, a boolean or an array.
  throw std::runtime_error("\"type mismatch! call is<type>() before get<type>()\" && is<double>()");
}

int CGenerate::GenerateWav(const Streams& streams, const std::vector<std::string>& names,
                           const Configuration::CConfiguration& cfg, GeneratorOutputHandler& handler) {
  auto logger = GetLogger("wavGeneration");
  if (cfg.vocoder_type == "PARAVOC") return WavgenStraightTypeVocoder(streams, names, cfg, logger, handler);
  if (cfg.vocoder_type == "LPCVOX") return WavgenLpcvox(streams, names, cfg, logger, handler);
  logger->critical("The vocoder {} is not supported yet!\n", cfg.vocoder_type);
  throw std::runtime_error("The vocoder " + cfg.vocoder_type + " is not supported yet!");
}

int CGenerate::WavgenStraightTypeVocoder(const Streams& streams, const std::vector<std::string>& names,
                                         const Configuration::CConfiguration& cfg,
                                         const std::shared_ptr<spdlog::logger>& logger,
                                         GeneratorOutputHandler& handler) {
  // Settled before the names are looked at, so an unusable fw_alpha raises even for a call without
  // utterances.
  const float alpha = SettleAlpha(cfg);
  const int M = cfg.mgc;
  const int N = cfg.framelength;
  const int fs = cfg.samplerate;
  // A power of two has a single bit set, so N & (N - 1) is zero: 1024 & 1023 is 0, but 1000 & 999
  // is 992. Without utterances the check is skipped and the call returns 0.
  if (!names.empty() && (N < 8 || (N & (N - 1)) != 0 || fs <= 0 || M < 1))
    throw std::runtime_error("PARAVOC needs a power-of-two frame length, a positive sample rate and mgc width");
  const int bins = N / 2 + 1;
  const paravoc::PostFilterConfig config = postFilterConfig(cfg);
  int result = 0;
  try {
    for (size_t u = 0; u < names.size(); ++u) {
      const std::string& name = names[u];
      logger->info("Creating Straight waveform for {} of {}: {}", u + 1, names.size(), name);
      const MatrixFile& bap = stream(streams, name, "bap");
      const MatrixFile& mgc = stream(streams, name, "mgc");
      const MatrixFile& lf0 = stream(streams, name, "lf0");
      const MatrixFile& wav = stream(streams, name, "wav");
      const Eigen::Index T = mgc.data.rows();
      // The mgc width must match exactly because the cepstra are later read as a flat block of T
      // rows by M values. The lf0 and bap streams may be wider, since only their column 0 is used.
      if (mgc.data.cols() != M || lf0.data.rows() != T || bap.data.rows() != T || lf0.data.cols() < 1 ||
          bap.data.cols() < 1)
        throw std::runtime_error("the streams of utterance " + name + " do not fit the configuration");
      // Tested after the shapes, so streams that do not fit raise the general error and are not
      // mistaken for a short utterance.
      if (T < 2) throw UtteranceTooShort("utterance " + name + " has fewer than two frames");

      paravoc::DoubleRowMatrix mcep;
      if (cfg.do_post_filtering) {
        paravoc::PostFilter(mgc.data, mcep, M, cfg.postfilter_coef, alpha, cfg.minimum_phase_order,
                            static_cast<float>(N), config, handler.IsStopRequested);
        // apply_GV is looked at only when post-filtering is on; without post-filtering it has no
        // effect here.
        if (cfg.apply_GV) {
          logger->critical("Both smoothing techniques together can't be applied!!");
          throw std::runtime_error("Both smoothing techniques together can't be applied!!");
        }
        if (mcep.rows() != T) mcep = mgc.data.cast<double>();  // stopped inside: the poll below ends the call
      } else {
        mcep = mgc.data.cast<double>();
      }
      // Column 0 of lf0 is the static value, also when the stream still
      // carries its deltas (no parameter generation).
      std::vector<double> f0(static_cast<size_t>(T));
      for (Eigen::Index t = 0; t < T; ++t) {
        const float v = lf0.data(t, 0);
        // lf0 is a natural logarithm: 4.605 gives an f0 of about 100. The marker and NaN both
        // become 0, so no NaN reaches the synthesis through f0.
        f0[static_cast<size_t>(t)] = (v == kUnvoiced || std::isnan(v)) ? 0.0 : std::exp(static_cast<double>(v));
      }
      poll(handler);
      std::vector<double> bap0(static_cast<size_t>(T));
      // Levels are decibels; the cap at 0 keeps the amplitude computed from them from exceeding 1.
      for (Eigen::Index t = 0; t < T; ++t) bap0[static_cast<size_t>(t)] = std::min(bap.data(t, 0), 0.0f);

      std::vector<double> spectrogram(static_cast<size_t>(T) * bins);
      paravoc::MelCepstraToSpectrogram(mcep.data(), static_cast<int>(T), M, alpha, N, spectrogram.data());
      poll(handler);
      std::vector<double> aperiodicity(static_cast<size_t>(T) * bins);
      // Synthesis takes one pointer per frame. These point into the two flat buffers, which must
      // not be resized while the pointers are in use.
      std::vector<double*> spectrumRows(static_cast<size_t>(T)), apRows(static_cast<size_t>(T));
      for (Eigen::Index t = 0; t < T; ++t) {
        spectrumRows[static_cast<size_t>(t)] = spectrogram.data() + static_cast<size_t>(t) * bins;
        apRows[static_cast<size_t>(t)] = aperiodicity.data() + static_cast<size_t>(t) * bins;
      }
      poll(handler);
      // Aperiodicity in decibels over frequency: -60 at 0 Hz, the frame's own bap value at 3000 Hz
      // and 0 at half the sample rate. Only the middle level changes from frame to frame.
      double knots[3] = {0.0, 3000.0, 0.5 * fs};
      double levels[3] = {-60.0, 0.0, 0.0};
      std::vector<double> frequencies(static_cast<size_t>(bins));
      // At 48000 Hz and N = 1024 the bins lie 46.875 Hz apart, and the last one, bin 512, falls on
      // the last knot at 24000 Hz.
      for (int k = 0; k < bins; ++k) frequencies[static_cast<size_t>(k)] = k * (fs * (1.0 / N));
      poll(handler);
      for (Eigen::Index t = 0; t < T; ++t) {
        levels[1] = bap0[static_cast<size_t>(t)];
        double* row = apRows[static_cast<size_t>(t)];
        interp1(knots, levels, 3, frequencies.data(), bins, row);
        // Decibels to amplitude, 10^(x / 20): -60 becomes 0.001 and 0 becomes 1.
        for (int k = 0; k < bins; ++k) row[k] = std::exp(row[k] * 0.05 * 2.302585092994046);
      }
      poll(handler);
      // Frames are 5 ms apart, matching the 5.0 passed to Synthesis, so T frames span 5 * (T - 1)
      // ms. With T = 201 at 48000 Hz that is 1000 ms, giving 48001 samples.
      const int64_t frames5 = 5 * static_cast<int64_t>(T) - 5;
      const auto L = static_cast<uint64_t>(static_cast<double>(frames5) * 0.001 * fs + 1.0);
      // Synthesis and the result take the length as an int, so a longer one must be refused before
      // the casts.
      if (L > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("utterance " + name + " is too long");
      std::vector<double> y(L, 0.0);
      Synthesis(f0.data(), static_cast<int>(T), spectrumRows.data(), apRows.data(), N, 5.0, fs, static_cast<int>(L),
                y.data());
      poll(handler);
      std::vector<int16_t> samples(L);
      for (uint64_t n = 0; n < L; ++n) samples[n] = ToSample(y[n]);
      poll(handler);
      handler.OnWaveformGenerated(samples, fs, 16, wav.name.c_str(), "PARAVOC");
      result = static_cast<int>(L);
    }
  } catch (const Stopped&) {
    // Replaces the count of earlier utterances, although their audio has already gone to the
    // handler.
    return -1;
  }
  return result;
}

int CGenerate::WavgenLpcvox(const Streams& streams, const std::vector<std::string>& names,
                            const Configuration::CConfiguration& cfg, const std::shared_ptr<spdlog::logger>& logger,
                            GeneratorOutputHandler& handler) {
  // The deleter releases the state on each way out: the normal return, a stop and an exception.
  std::unique_ptr<LpcvoxState, void (*)(LpcvoxState*)> state(lpcvox_create(), lpcvox_destroy);
  if (!state) throw std::bad_alloc();
  int result = 0;
  for (size_t u = 0; u < names.size(); ++u) {
    const std::string& name = names[u];
    logger->info("Creating Lpcvox waveform for {} of {}: {}", u + 1, names.size(), name);
    const MatrixFile& bark = stream(streams, name, "bark");
    const MatrixFile& pp = stream(streams, name, "pp");
    const MatrixFile& pc = stream(streams, name, "pc");
    const MatrixFile& wav = stream(streams, name, "wav");
    const Eigen::Index R = bark.data.rows();
    if (bark.data.cols() < 18 || pp.data.rows() != R || pc.data.rows() != R || pp.data.cols() < 1 ||
        pc.data.cols() < 1)
      throw std::runtime_error("the streams of utterance " + name + " do not fit the LPCVOX vocoder");
    // Two rows make one vocoder frame. An odd last row is left out: R = 101 gives F = 50 and 8000
    // samples.
    const Eigen::Index F = R / 2;
    std::vector<int16_t> samples(static_cast<size_t>(F) * 160, 0);
    // Only values 0 to 17, 36 and 37 of each frame are set below; 18 to 35 keep the zero from
    // here.
    std::vector<float> features(static_cast<size_t>(F) * 38, 0.0f);
    for (Eigen::Index k = 0; k < F; ++k) {
      float* frame = features.data() + static_cast<size_t>(k) * 38;
      for (int i = 0; i < 18; ++i) frame[i] = (bark.data(2 * k, i) + bark.data(2 * k + 1, i)) * 0.5f;
      frame[36] = (pp.data(2 * k, 0) + pp.data(2 * k + 1, 0)) * 0.5f;
      frame[37] = (pc.data(2 * k, 0) + pc.data(2 * k + 1, 0)) * 0.5f;
    }
    for (Eigen::Index k = 0; k < F; ++k) {
      // Frame k fills samples 160 * k to 160 * k + 159, so the F calls cover the buffer exactly.
      lpcvox_synthesize(state.get(), features.data() + static_cast<size_t>(k) * 38,
                        samples.data() + static_cast<size_t>(k) * 160, 160);
      // Returns directly instead of using poll, because nothing in this method catches Stopped.
      if (handler.IsStopRequested()) return -1;
    }
    // The configured rate only labels the audio here; a frame yields 160 samples whatever it is.
    handler.OnWaveformGenerated(samples, cfg.samplerate, 16, wav.name.c_str(), "LPCVOX");
    result = static_cast<int>(F * 160);
  }
  return result;
}

}  // namespace Dnn::Utils
