/*
 * Builds the model files of a small HMM voice in memory, as text trees and big-endian density
 * tables. syntheticVoiceFiles looks up the traits of the named voice, then a builder for each
 * stream fills the tree text through a reference and returns the matching density bytes. The two
 * must agree: leaf mgc_s3_2 stands for the second density in the tree of state 3, so the loops
 * append densities in leaf order and the header counts must match what follows. No state is kept
 * between calls.
 */
#include "SyntheticVoice.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace hmmvox::voicegen {

namespace {

constexpr int kStates = 5;
constexpr int kMgcDims = 25;  // order 24
constexpr int kLpfTaps = 31;  // odd, as the vocoder wants

struct VoiceTraits {
  double f0Hz;
  double vowelGain;      // c0 of vowels (log gain)
  double consonantGain;  // c0 of other sounds
  double tilt;           // c1 of vowels
  // Decides whether "w" joins the voiced question. Without it the log F0 tree sends "w" to the
  // unvoiced leaf; the spectrum tree takes it as a consonant for both voices.
  bool knowsW;
};

// The values follow the field order of VoiceTraits. An unknown name throws before any file is
// built.
VoiceTraits traitsOf(const std::string& name) {
  if (name == "veska") return {215.0, 5.0, 3.6, 1.1, true};
  if (name == "marel") return {128.0, 4.8, 3.4, 0.8, false};
  throw std::invalid_argument("unknown synthetic voice: " + name);
}

const char* const kVowels[] = {"a", "e", "i", "o", "u", "AA"};
const char* const kVoicedConsonants[] = {"b", "d", "g", "l", "m", "n", "r", "v", "z", "y", "MM", "ZZ", "JJ"};

// The patterns match the phoneme between "-" and "+" in a label, so "pau" becomes "*-pau+*".
std::string questionLine(const std::string& name, const std::vector<std::string>& names) {
  std::string line = "QS \"" + name + "\" { ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) line += ",";
    line += "\"*-" + names[i] + "+*\"";
  }
  return line + " }\n";
}

std::vector<std::string> vowels() { return {std::begin(kVowels), std::end(kVowels)}; }

std::vector<std::string> voiced(const VoiceTraits& t) {
  std::vector<std::string> v = vowels();
  v.insert(v.end(), std::begin(kVoicedConsonants), std::end(kVoicedConsonants));
  if (t.knowsW) v.push_back("w");
  return v;
}

const std::string kPauseQuestion = questionLine("C-Pause", {"pau"});

// Header of a density file: MSD flag, number of windows, vector length over
// all windows, then the number of densities of each tree.
std::string pdfHeader(bool msd, int windows, int vectorLength, const std::vector<int>& counts) {
  std::string out;
  appendIntBE(out, msd ? 1 : 0);
  appendIntBE(out, windows);
  appendIntBE(out, vectorLength);
  for (int n : counts) appendIntBE(out, n);
  return out;
}

// A non-MSD density: all means, then all variances.
void appendDensity(std::string& out, const std::vector<float>& means, const std::vector<float>& variances) {
  for (float m : means) appendFloatBE(out, m);
  for (float v : variances) appendFloatBE(out, v);
}

std::string durationFiles(std::string& tree) {
  // A node names its "no" branch first, so sounds take leaf 1 and pauses leaf 2. One tree serves
  // all five states, because each density holds one duration per state.
  tree = kPauseQuestion + "\n{*}[2]\n{\n   0 \"C-Pause\" \"dur_s2_1\" \"dur_s2_2\"\n}\n";
  std::string pdf = pdfHeader(false, 1, kStates, {2});
  appendDensity(pdf, {3, 4, 6, 4, 3}, {1, 1, 1, 1, 1});  // a sound: 20 frames
  appendDensity(pdf, {6, 8, 8, 8, 6}, {1, 1, 1, 1, 1});  // a pause: 36 frames
  return pdf;
}

std::string mgcFiles(const VoiceTraits& t, std::string& tree) {
  tree = kPauseQuestion + questionLine("C-Vowel", vowels()) + "\n";
  for (int s = 2; s <= kStates + 1; ++s) {
    const std::string st = std::to_string(s);
    // The root sends pauses to leaf 1; node -1 splits the rest into leaf 2 for "no" and leaf 3 for
    // "yes". The density loop below relies on this numbering: kind + 1 is the leaf.
    tree += "{*}[" + st + "]\n{\n   0 \"C-Pause\" -1 \"mgc_s" + st + "_1\"\n  -1 \"C-Vowel\" \"mgc_s" + st +
            "_2\" \"mgc_s" + st + "_3\"\n}\n\n";
  }
  std::string pdf = pdfHeader(false, 3, 3 * kMgcDims, std::vector<int>(kStates, 3));
  for (int s = 0; s < kStates; ++s) {
    // Densities 1 (pause), 2 (consonant), 3 (vowel); the middle states are louder.
    const double shape = 1.0 - 0.15 * std::abs(s - 2);
    for (int kind = 0; kind < 3; ++kind) {
      // Static values take places 0 to 24, the two dynamic windows 25 to 49 and 50 to 74. The
      // dynamic means stay 0 with small variances, which favours slow change between frames.
      std::vector<float> means(3 * kMgcDims, 0.0f), variances(3 * kMgcDims, 0.0f);
      for (int d = 0; d < kMgcDims; ++d) {
        double c = 0.0;
        // The shape scales sounds only; a pause stays at -3.0 in every state. A veska vowel runs
        // 3.5, 4.25, 5.0, 4.25, 3.5. Taking d = 0 here also keeps the divisions by d below away
        // from zero.
        if (d == 0) c = kind == 0 ? -3.0 : (kind == 1 ? t.consonantGain : t.vowelGain) * shape;
        else if (kind == 2) c = t.tilt * std::pow(-0.55, d - 1) * (1.0 + 0.2 * s) / d;
        else if (kind == 1) c = -0.4 * std::pow(0.6, d - 1) / d;
        means[d] = static_cast<float>(c);
        variances[d] = 0.01f;
        variances[kMgcDims + d] = 0.001f;
        variances[2 * kMgcDims + d] = 0.001f;
      }
      appendDensity(pdf, means, variances);
    }
  }
  return pdf;
}

std::string lf0Files(const VoiceTraits& t, std::string& tree) {
  tree = questionLine("C-Voiced", voiced(t)) + "\n";
  for (int s = 2; s <= kStates + 1; ++s) {
    const std::string st = std::to_string(s);
    tree += "{*}[" + st + "]\n{\n   0 \"C-Voiced\" \"lf0_s" + st + "_1\" \"lf0_s" + st + "_2\"\n}\n\n";
  }
  std::string pdf = pdfHeader(true, 3, 3, std::vector<int>(kStates, 2));
  for (int s = 0; s < kStates; ++s) {
    // Density 1 unvoiced, 2 voiced with a gently falling pitch over the states.
    for (int kind = 0; kind < 2; ++kind) {
      const float voicedWeight = kind == 1 ? 1.0f : 0.0f;
      // A step of 0.04 in the log is about 4% in pitch: veska falls from about 233 Hz in the first
      // state to 215 Hz in the middle and 198 Hz in the last.
      const float lf0 = static_cast<float>(std::log(t.f0Hz) + 0.04 * (2 - s));
      // Values are interleaved here, unlike in appendDensity: mean, variance, voiced weight and
      // unvoiced weight for each window, 12 floats per density.
      for (int w = 0; w < 3; ++w) {
        appendFloatBE(pdf, w == 0 ? lf0 : 0.0f);
        appendFloatBE(pdf, w == 0 ? 0.01f : 0.001f);
        appendFloatBE(pdf, voicedWeight);
        appendFloatBE(pdf, 1.0f - voicedWeight);
      }
    }
  }
  return pdf;
}

std::string lpfFiles(std::string& tree) {
  for (int s = 2; s <= kStates + 1; ++s) {
    const std::string st = std::to_string(s);
    // This appends without clearing, so the tree must come in empty. Each state is a bare leaf
    // with no question.
    tree += "{*}[" + st + "]\n\"lpf_s" + st + "_1\"\n\n";
  }
  // A windowed-sinc low-pass at a quarter of the sampling rate, gain 1.
  std::vector<float> taps(kLpfTaps);
  double sum = 0.0;
  const int mid = kLpfTaps / 2;
  for (int i = 0; i < kLpfTaps; ++i) {
    const double x = i - mid;
    // At x = 0 the quotient would be 0/0; 0.5 is its limit.
    const double sinc = x == 0 ? 0.5 : std::sin(M_PI * 0.5 * x) / (M_PI * x);
    // Using i + 1 over 32 keeps the end taps above zero: the window is about 0.01 at i = 0 and 1
    // at the middle tap, 15.
    const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 1) / (kLpfTaps + 1));
    taps[i] = static_cast<float>(sinc * hann);
    sum += taps[i];
  }
  for (float& tap : taps) tap = static_cast<float>(tap / sum);
  std::string pdf = pdfHeader(false, 1, kLpfTaps, std::vector<int>(kStates, 1));
  for (int s = 0; s < kStates; ++s) appendDensity(pdf, taps, std::vector<float>(kLpfTaps, 1e-6f));
  return pdf;
}

// Global variances near what the densities give (a spread of gain, small
// ones above), with wide spreads, so they steer the trajectories gently.
std::string gvFiles(int dims, const std::string& prefix, std::string& tree) {
  tree = "{*}[2]\n\"" + prefix + "_1\"\n";
  std::string pdf = pdfHeader(false, 1, dims, {1});
  std::vector<float> means(dims);
  // A single dimension means log F0. Otherwise d = 0 is caught before the division, and the rest
  // fall from 0.02 at d = 1 to about 0.0008 at d = 24.
  for (int d = 0; d < dims; ++d) means[d] = dims == 1 ? 0.005f : (d == 0 ? 8.0f : 0.02f / d);
  appendDensity(pdf, means, std::vector<float>(dims, 1000.0f));
  return pdf;
}

}  // namespace

void appendIntBE(std::string& out, int value) {
  // Unsigned, so shifting a negative value brings in zeros. 258 gives the bytes 00 00 01 02.
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void appendFloatBE(std::string& out, float value) {
  uint32_t bits;
  // Copies the bit pattern without breaking the aliasing rules; 1.0f gives 3F 80 00 00.
  std::memcpy(&bits, &value, sizeof bits);
  appendIntBE(out, static_cast<int>(bits));
}

std::map<std::string, std::string> syntheticVoiceFiles(const std::string& voiceName) {
  const VoiceTraits t = traitsOf(voiceName);
  std::map<std::string, std::string> files;
  // The argument creates the tree entry and passes a reference to it. std::map keeps references
  // valid on insertion, so adding the .pdf entry does not disturb it.
  files["dur.pdf"] = durationFiles(files["tree-dur.inf"]);
  files["mgc.pdf"] = mgcFiles(t, files["tree-mgc.inf"]);
  files["lf0.pdf"] = lf0Files(t, files["tree-lf0.inf"]);
  files["lpf.pdf"] = lpfFiles(files["tree-lpf.inf"]);
  files["gv-mgc.pdf"] = gvFiles(kMgcDims, "gv_mgc", files["tree-gv-mgc.inf"]);
  files["gv-lf0.pdf"] = gvFiles(1, "gv_lf0", files["tree-gv-lf0.inf"]);
  // Each file gives a coefficient count, then the coefficients: the value itself, half the
  // difference of its neighbours, and the second difference. Neighbours 1, 2, 4 give 1.5 and 1.
  // The three windows must match the 3 in both streams' headers.
  for (const char* stream : {"mgc", "lf0"}) {
    files[std::string(stream) + ".win1"] = "1 1.0\n";
    files[std::string(stream) + ".win2"] = "3 -0.5 0.0 0.5\n";
    files[std::string(stream) + ".win3"] = "3 1.0 -2.0 1.0\n";
  }
  files["lpf.win1"] = "1 1.0\n";
  // Leaf 1 turns the global variance off: the pauses ask for that.
  files["gv-switch.inf"] =
      "QS \"C-Silences\" { \"*-pau+*\",\"*-h#+*\",\"*-brth+*\" }\n\n{*}[2]\n{\n   0 \"C-Silences\" \"gv-switch_2\" "
      "\"gv-switch_1\"\n}\n";
  return files;
}

}  // namespace hmmvox::voicegen
