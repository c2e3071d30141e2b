/*
 * Builds a small synthetic voice entirely in memory and then packs it or writes it to disk.
 * MakeVoice turns a VoiceSpec into a map from archive names to bytes: text configurations, a
 * question file, raw float statistics and two networks serialised by Modl. The number and order of
 * the questions fix the input columns of both networks, and the order in which output means are
 * appended fixes the acoustic output columns, so the configurations, statistics and weights have
 * to change together. ZipImage and DatImage pack the finished map, while WriteFolder and WriteFile
 * put it on disk.
 */
#include "DnnVoiceFixture.h"

#include <zip.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "talvex_vfs_loader.h"

namespace dnnfixture {

namespace {

// Copies the floats as they lie in memory, so the byte order is that of the machine that builds
// the voice. An empty vector gives an empty string and skips the memcpy.
std::string floatBytes(const std::vector<float>& values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  if (!values.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// "MODL" writer: feed-forward hidden layers, then the linear output layer.
class Modl {
public:
  // The layer count goes into the header at once and is not corrected later, so it has to equal
  // the number of layer() calls that follow, output layer included.
  explicit Modl(int layers) {
    bytes_ = "MODL";
    put(1);
    put(layers);
  }
  // W is nIn x nOut row-major, b nOut.
  void layer(int nIn, int nOut, const std::vector<float>& W, const std::vector<float>& b) {
    // This count has to match the two param records written below it.
    put(2);
    param("W", {nIn, nOut}, W);
    param("b", {nOut}, b);
  }
  const std::string& bytes() const { return bytes_; }

private:
  // Appends the four bytes of the integer in the machine's own order, like floatBytes.
  void put(int32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  // A record is a one-byte name length, the name without a terminator, the number of dimensions,
  // each dimension and then the floats. The length byte limits how long a name can be, and the
  // product of sizes has to equal values.size(), because the float count itself is not stored.
  void param(const std::string& name, const std::vector<int32_t>& sizes, const std::vector<float>& values) {
    bytes_.push_back(static_cast<char>(name.size()));
    bytes_ += name;
    put(static_cast<int32_t>(sizes.size()));
    for (int32_t s : sizes) put(s);
    bytes_ += floatBytes(values);
  }
  std::string bytes_;
};

// {16, 16} becomes "[16, 16]" and an empty vector becomes "[]".
std::string listOf(const std::vector<int>& values) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
  return text + "]";
}

// Callers pass the length of the list they give to listOf, so that each hidden layer size has its
// type.
std::string typesOf(size_t n) {
  std::string text = "[";
  for (size_t i = 0; i < n; ++i) text += i ? ", 'TANH'" : "'TANH'";
  return text + "]";
}

}  // namespace

// A width other than 2 gives single letters here; MakeVoice has already refused widths other than
// 1 and 2 by the time it calls this.
std::vector<std::string> Vowels(int symbolWidth) {
  const std::vector<std::string> letters = {"a", "e", "i", "o", "u"};
  std::vector<std::string> out;
  for (const auto& l : letters) out.push_back(symbolWidth == 2 ? l + l : l);
  return out;
}

// The letter order matters: MakeVoice appends these after the vowels, and a phone's place in that
// joint list decides its question column.
std::vector<std::string> Consonants(int symbolWidth) {
  const std::string letters = "bcdfghjklmnpqrstvwxyz";
  std::vector<std::string> out;
  for (char c : letters) out.push_back(symbolWidth == 2 ? std::string(2, c) : std::string(1, c));
  return out;
}

// Reads only the spec, so a symbol outside the question set also gets an answer. MakeVoice builds
// duration units just for phones that have a question.
int FramesOf(const VoiceSpec& spec, const std::string& phone) {
  auto it = spec.phoneFrames.find(phone);
  return it == spec.phoneFrames.end() ? spec.defaultPhoneFrames : it->second;
}

// Frames are 5 ms apart, so T frames span 5 * (T - 1) ms, plus one sample, cut to a whole number.
// For example, 201 frames at 48000 Hz span 1000 ms and give 48001 samples, and one frame gives 1.
// Pass at least one frame, since zero makes the product negative before the unsigned conversion.
long ParavocSamples(long frames, int fs) {
  return static_cast<long>(static_cast<uint64_t>(static_cast<double>(5 * frames - 5) * 0.001 * fs + 1.0));
}

// Fills the map in two passes, duration first and then acoustic, which share the question file and
// the common configuration text. Bad widths, vocoders or extra duration layers raise
// std::invalid_argument, so the caller never receives a partly filled map.
Files MakeVoice(const VoiceSpec& spec) {
  if (spec.symbolWidth != 1 && spec.symbolWidth != 2) throw std::invalid_argument("symbol width must be 1 or 2");
  const bool paravoc = spec.vocoder == "PARAVOC";
  if (!paravoc && spec.vocoder != "LPCVOX") throw std::invalid_argument("vocoder must be PARAVOC or LPCVOX");
  const int fs = spec.sampleRate ? spec.sampleRate : (paravoc ? 48000 : 16000);
  // A fixed seed makes the hidden weights repeat from run to run with the same standard library.
  std::mt19937 random(spec.seed);
  std::uniform_real_distribution<float> small(-0.01f, 0.01f);

  // Question set: vowels, silence, then one question per phone.
  std::vector<std::string> phones = Vowels(spec.symbolWidth);
  for (const auto& c : Consonants(spec.symbolWidth)) phones.push_back(c);
  std::string questions = "QS \"C-Vowel\" {";
  const auto vowels = Vowels(spec.symbolWidth);
  // For width 1 the list reads {*-a+*,*-e+*,*-i+*,*-o+*,*-u+*}, with a comma before each pattern
  // but the first.
  for (size_t i = 0; i < vowels.size(); ++i) questions += (i ? ",*-" : "*-") + vowels[i] + "+*";
  questions += "}\nQS \"C-Sil\" {*-pau+*}\n";
  for (const auto& p : phones) questions += "QS \"C-" + p + "\" {*-" + p + "+*}\n";
  // Five vowels and 21 consonants plus the two class questions make 28.
  const int questionCount = 2 + static_cast<int>(phones.size());
  // C-Vowel and C-Sil take columns 0 and 1, so phones[i] answers in column 2 + i. Another question
  // placed before the phones has to raise this and the 2 above.
  const int phoneQuestion0 = 2;

  Files files;
  files["voice_name"] = spec.voiceName + "\n";
  files["engine_type"] = "dnn\n";
  files["lang"] = spec.lang + "\n";
  files["w/questions.hed"] = questions;

  // ---- Duration pass: one row per phone, one output (frames per phone).
  const std::string common =
      "[Paths]\nwork = w\n"
      "[Labels]\nlabel_style = HTS\nlabel_type = phone_align\nquestion_file_name = w/questions.hed\n"
      "silence_pattern = ['*-pau+*']\n";
  std::vector<std::pair<int, int>> special;  // (question column, frames)
  for (size_t i = 0; i < phones.size(); ++i) {
    // Walking the phones rather than phoneFrames skips entries for symbols without a question and
    // keeps the units in question order.
    auto it = spec.phoneFrames.find(phones[i]);
    if (it != spec.phoneFrames.end()) special.emplace_back(phoneQuestion0 + static_cast<int>(i), it->second);
  }
  // Without special phones one unit remains, so that no matrix has a zero dimension. Its weights
  // stay 0 and the output is then just the bias, the default frame count.
  const int units = std::max<int>(1, static_cast<int>(special.size()));
  std::vector<int> durationSizes = {units};
  for (int s : spec.durationHidden) durationSizes.push_back(s);
  files["conf/test_dur_synth_" + spec.voiceName + ".conf"] =
      common + "subphone_feats = none\nadd_frame_features = False\n"
      "[Streams]\noutput_features = ['dur']\n"
      "[Outputs]\ndur = 1\noutput_feature_normalisation = MVN\n"
      "[Architecture]\nhidden_layer_size = " + listOf(durationSizes) + "\nhidden_layer_type = " +
      typesOf(durationSizes.size()) + "\nmodel_file_name = duration\n"
      "[Waveform]\nvocoder_type = " + spec.vocoder + "\n"
      "[Processes]\nDurationModel = True\nNORMLAB = True\nGenTestList = True\nDNNGEN = True\n";
  {
    // Phone unit p: tanh(10 x - 5) of its question (x normalised to 0.01 or
    // 0.99), about +1 for that phone and -1 otherwise; further layers pass
    // the first unit's sign through identity-like weights of 1.
    Modl modl(static_cast<int>(durationSizes.size()) + 1);
    std::vector<float> W(static_cast<size_t>(questionCount) * units, 0.0f), b(static_cast<size_t>(units), 0.0f);
    for (size_t p = 0; p < special.size(); ++p) {
      // Row-major index: the row is the question column and the column is the unit. With three
      // special phones of which "bb" is the first, its question is column 7 and the weight lands
      // at 7 * 3 + 0 = 21.
      W[static_cast<size_t>(special[p].first) * units + p] = 10.0f;
      // With the weight of 10 this gives 10 * 0.99 - 5 = 4.9 for the unit's own phone and 10 *
      // 0.01 - 5 = -4.9 for others, hence the tanh(4.9) used below.
      b[p] = -5.0f;
    }
    modl.layer(questionCount, units, W, b);
    // Only an empty durationHidden gets past this point, so the model holds the two layers its
    // header announced.
    if (!spec.durationHidden.empty()) throw std::invalid_argument("extra duration layers are not supported");
    // Output: frames = D + sum_p c_p (h_p + 1), c_p = (A_p - D) / 2; an
    // inactive unit gives h = -1 and adds nothing.
    const double h = std::tanh(4.9);
    std::vector<float> Wo(static_cast<size_t>(units), 0.0f);
    double bias = spec.defaultPhoneFrames;
    for (size_t p = 0; p < special.size(); ++p) {
      // Dividing by 2h rather than 2 makes up for tanh(4.9) being slightly below 1. With a default
      // of 6 and a phone of 10 frames, c * h is 2 and the bias becomes 8, so the active unit gives
      // 8 + 2 = 10 and an inactive one 8 - 2 = 6.
      const double c = (special[p].second - spec.defaultPhoneFrames) / (2.0 * h);
      Wo[p] = static_cast<float>(c);
      bias += c * h;
    }
    modl.layer(units, 1, Wo, {static_cast<float>(bias)});
    files["w/nnets_model/duration.model"] = modl.bytes();
  }
  // Mean 0 and deviation 1 leave the network's output as it is, already in frames.
  files["w/inter_module/norm_info__dur_1_MVN.dat"] = floatBytes({0.0f, 1.0f});
  {
    // The first half holds the lower bounds, all 0, and the second half the upper bounds, all 1.
    // This range is what maps a question's answer to the 0.01 or 0.99 that the phone units are
    // tuned for.
    std::vector<float> stats(static_cast<size_t>(questionCount) * 2, 0.0f);
    for (int q = 0; q < questionCount; ++q) stats[static_cast<size_t>(questionCount + q)] = 1.0f;
    files["w/inter_module/label_norm_HTS_" + std::to_string(questionCount) + ".dat"] = floatBytes(stats);
  }

  // ---- Acoustic pass: one row per frame.
  const int acousticInputs = questionCount + 3;  // minimal_phoneme frame features
  std::vector<float> means;                      // network output columns, in stream order
  std::vector<std::pair<std::string, int>> streamWidths;
  std::string outputs, streams;
  if (paravoc) {
    const int M = spec.mgcWidth;
    outputs = "mgc = " + std::to_string(M) + "\ndmgc = " + std::to_string(3 * M) +
              "\nlf0 = 1\ndlf0 = 3\nbap = 1\ndbap = 3\n";
    streams = "output_features = ['mgc', 'vuv', 'lf0', 'bap']\ngen_wav_features = ['mgc', 'bap', 'lf0']\n";
    // Only the static part gets values; the entries from M on are the dynamic features, and zeros
    // there mean no change from frame to frame.
    std::vector<float> mgc(static_cast<size_t>(3 * M), 0.0f);
    // Needs an mgcWidth of at least 1.
    mgc[0] = 7.0f;  // log amplitude of about 1100 in 16-bit units
    if (M > 1) mgc[1] = 0.4f;
    if (M > 2) mgc[2] = -0.1f;
    means.insert(means.end(), mgc.begin(), mgc.end());
    means.push_back(1.0f);                                         // vuv: voiced
    means.insert(means.end(), {std::log(120.0f), 0.0f, 0.0f});    // lf0: 120 Hz
    means.insert(means.end(), {-12.0f, 0.0f, 0.0f});               // bap
    // Names and widths follow the order in which the means were appended, and they name the
    // variance files below.
    streamWidths = {{"mgc", 3 * M}, {"vuv", 1}, {"lf0", 3}, {"bap", 3}};
  } else {
    outputs = "bark = 18\ndbark = 54\npp = 1\ndpp = 3\npc = 1\ndpc = 3\n";
    streams = "output_features = ['pc', 'bark', 'pp']\ngen_wav_features = ['bark', 'pp', 'pc']\n";
    // Same order as output_features: pc, bark, pp.
    means.insert(means.end(), {0.5f, 0.0f, 0.0f});  // pc
    std::vector<float> bark(54, 0.0f);
    bark[0] = 4.0f;
    means.insert(means.end(), bark.begin(), bark.end());
    means.insert(means.end(), {0.2f, 0.0f, 0.0f});  // pp
    streamWidths = {{"pc", 3}, {"bark", 54}, {"pp", 3}};
  }
  // The default width of 4 gives 12 + 1 + 3 + 3 = 19 columns; LPCVOX gives 3 + 54 + 3 = 60.
  const int cmp = static_cast<int>(means.size());
  std::string suffix;
  // Each name brings its own leading underscore, so the file name below gets two in a row, as in
  // norm_info__mgc_vuv_lf0_bap_19_MVN.dat, matching the pattern of the duration file.
  for (const std::string& s : paravoc ? std::vector<std::string>{"mgc", "vuv", "lf0", "bap"}
                                      : std::vector<std::string>{"pc", "bark", "pp"})
    suffix += "_" + s;
  char alpha[32];
  // For example, 48000 Hz gives 0.550, 22050 Hz gives 0.455 and 16000 Hz gives 0.420.
  std::snprintf(alpha, sizeof alpha, "%.3f", fs >= 44100 ? 0.55 : (fs >= 22050 ? 0.455 : 0.42));
  files["conf/test_synth_" + spec.voiceName + ".conf"] =
      common + "subphone_feats = minimal_phoneme\nadd_frame_features = True\nenforce_silence = False\n"
      "[Streams]\n" + streams + "[Outputs]\n" + outputs + "do_MLPG = True\noutput_feature_normalisation = MVN\n"
      "[Architecture]\nhidden_layer_size = " + listOf(spec.acousticHidden) + "\nhidden_layer_type = " +
      typesOf(spec.acousticHidden.size()) + "\nmodel_file_name = acoustic\n"
      "[Waveform]\nvocoder_type = " + spec.vocoder + "\nsamplerate = " + std::to_string(fs) +
      "\nframelength = " + std::to_string(spec.frameLength) + "\nminimum_phase_order = " +
      std::to_string(spec.minimumPhaseOrder) + "\nfw_alpha = " + alpha +
      "\npostfilter_coef = 1.4\ndo_post_filtering = True\n"
      "[Processes]\nAcousticModel = True\nNORMLAB = True\nGenTestList = True\nDNNGEN = True\nGENWAV = True\n";
  {
    Modl modl(static_cast<int>(spec.acousticHidden.size()) + 1);
    // Each layer's input width is the previous layer's output width: with the default spec the
    // matrices are 31 x 16, 16 x 16 and 16 x 19.
    int in = acousticInputs;
    for (int size : spec.acousticHidden) {
      std::vector<float> W(static_cast<size_t>(in) * size), b(static_cast<size_t>(size));
      // Weights are drawn before biases, layer by layer, so changing this order changes the model
      // made from a given seed. The values cost computing time but cannot reach the result through
      // the zero output layer.
      for (float& v : W) v = small(random);
      for (float& v : b) v = small(random);
      modl.layer(in, size, W, b);
      in = size;
    }
    // A zero output layer: every frame gets the means of the statistics.
    modl.layer(in, cmp, std::vector<float>(static_cast<size_t>(in) * cmp, 0.0f),
               std::vector<float>(static_cast<size_t>(cmp), 0.0f));
    files["w/nnets_model/acoustic.model"] = modl.bytes();
  }
  {
    std::vector<float> stats = means;
    // Deviations of 1 follow the means, so a network output of 0 comes out as exactly the mean.
    stats.insert(stats.end(), static_cast<size_t>(cmp), 1.0f);
    files["w/inter_module/norm_info_" + suffix + "_" + std::to_string(cmp) + "_MVN.dat"] = floatBytes(stats);
    std::vector<float> labelStats(static_cast<size_t>(acousticInputs) * 2, 0.0f);
    for (int q = 0; q < acousticInputs; ++q) labelStats[static_cast<size_t>(acousticInputs + q)] = 1.0f;
    // The last input column counts frames instead of answering a question, so its upper bound, at
    // index 61 of 62 by default, is wider than 1.
    labelStats[static_cast<size_t>(2 * acousticInputs - 1)] = 200.0f;  // phone length in frames
    files["w/inter_module/label_norm_HTS_" + std::to_string(acousticInputs) + ".dat"] = floatBytes(labelStats);
    // Each stream gets a file of ones named after its width, such as var/mgc_12.
    for (const auto& [name, width] : streamWidths)
      files["w/inter_module/var/" + name + "_" + std::to_string(width)] =
          floatBytes(std::vector<float>(static_cast<size_t>(width), 1.0f));
  }
  return files;
}

// Entries follow the map's sorted name order. The archive is built in a memory buffer, so no
// temporary file is needed.
std::string ZipImage(const Files& files) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) throw std::runtime_error("zip writer unavailable");
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip writer unavailable");
  // zip_close gives up the archive's reference to the buffer; this extra one keeps it alive so
  // that the result can be read back, and zip_source_free below releases it.
  zip_source_keep(target);
  for (const auto& [name, data] : files) {
    // The final 0 means libzip borrows the bytes. They are read when the archive is closed, so the
    // files map has to stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip writer failed on " + name);
    // Entries are stored uncompressed.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The archive is written into the buffer only here, so the size and content can be read only
  // afterwards.
  if (zip_close(archive) != 0) throw std::runtime_error("zip writer failed");
  zip_source_open(target);
  // The position at the end gives the image size; the source is then rewound for the read.
  zip_source_seek(target, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target);
  zip_source_seek(target, 0, SEEK_SET);
  std::string image(static_cast<size_t>(size), '\0');
  zip_source_read(target, image.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(target);
  zip_source_free(target);
  return image;
}

// XOR keeps the length, and applying the same key again from offset 0 gives the zip image back.
std::string DatImage(const Files& files, const std::string& key) {
  std::string image = ZipImage(files);
  talvex_vfs_loader::xorWithKeyAtOffset(image.data(), image.size(), key.empty() ? talvex_vfs_loader::modelKey : key,
                                        0);
  return image;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // A bare file name has no parent, and there is then no directory to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows up here too, since the stream stays in its failed state through the write.
  if (!out) throw std::runtime_error("unable to write " + path.string());
}

// Names such as conf/... become subfolders through WriteFile. Files already in the folder under
// other names are left there.
void WriteFolder(const std::filesystem::path& folder, const Files& files) {
  for (const auto& [name, data] : files) WriteFile(folder / name, data);
}

}  // namespace dnnfixture
