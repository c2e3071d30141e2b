/*
 * Loads a voice from archive files into hts_engine and turns label lines into 16-bit samples.
 * Configure checks and reads the model files, has them built into a single voice image, and passes
 * that to the engine through a memory file. Synthesis then runs in three steps on the one engine:
 * prepare generates the speech inside it, appendSamples copies it out, and a refresh readies it
 * for the next call. Configure has to succeed first, since prepare throws when no voice is loaded.
 * The resampling functions stand apart and share no state with the engine.
 */
#include "TTSEngine.h"

#include <HTS_engine.h>
#include <samplerate.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "HtsFile.h"
#include "Log.h"
#include "VoiceImage.h"
#include "talvex_vfs_loader.h"
#include "vfs/VFSFile.h"
#include "vfs/VFSRoot.h"

namespace hmmvox {

namespace {

constexpr const char* kTag = "hmmvox";
constexpr size_t kGrowStep = 65536;

// A voice image handed to hts_engine by file name: an anonymous memory file
// reached through /proc/self/fd, closed when this goes.
class MemoryFile {
 public:
  // Holds the descriptor for the object's lifetime, and the path is valid only that long. Opening
  // the path starts a new read at offset 0, so the position left by the writes does not matter.
  explicit MemoryFile(const std::string& bytes) {
    fd_ = memfd_create("hmmvox-voice", MFD_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("memfd_create failed: ") + std::strerror(errno));
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from done, and an interrupted
    // call is simply repeated.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // close can change errno, so it is saved first. The close is done by hand because the
        // destructor does not run when a constructor throws.
        const int saved = errno;
        ::close(fd_);
        throw std::runtime_error(std::string("writing the voice image failed: ") + std::strerror(saved));
      }
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// hts_engine takes label lines one by one and stops at a line whose first
// byte is not a printable character; a line that begins like a number is
// read as timed. Such a first byte (a phoneme outside the voices' inventory)
// is written as '?', which no decision tree asks about.
std::string labelLineForEngine(std::string line) {
  // The line must not be empty; prepare filters out empty tokens before calling. The cast to
  // unsigned char keeps the argument of isgraph and isdigit in their valid range. In lines from
  // Convert2HTS this byte begins the name of the phoneme two places back, so "3^a-b" becomes
  // "?^a-b".
  const unsigned char first = static_cast<unsigned char>(line[0]);
  if (first >= 0x80 || !std::isgraph(first) || std::isdigit(first) || first == '+' || first == '-') line[0] = '?';
  return line;
}

}  // namespace

// ---- CMemoryBuffer ----

CMemoryBuffer::~CMemoryBuffer() { std::free(data); }

void CMemoryBuffer::Write(const void* source, size_t size, size_t count) {
  const size_t len = size * count;
  if (capacity - used < len) {
    const size_t shortfall = used + len - capacity;
    // Rounds the shortfall up to whole steps, so that many small writes, such as one per sample,
    // seldom reallocate. A first write of 2 bytes reserves 65536.
    const size_t grow = (shortfall + kGrowStep - 1) / kGrowStep * kGrowStep;
    auto* grown = static_cast<unsigned char*>(std::realloc(data, capacity + grow));
    // A failed realloc leaves the old block alive, and data still points to it, so the buffer
    // keeps its contents and its owner can free it.
    if (!grown) throw std::bad_alloc();
    std::memset(grown + used, 0, capacity + grow - used);
    data = grown;
    capacity += grow;
  }
  // Skips empty writes, for which data may still be null.
  if (len) std::memmove(data + used, source, len);
  used += len;
}

// ---- resampler ----

namespace AudioProcessor {

void changeSampleRate(const std::vector<int16_t>& input, std::vector<int16_t>& output, double ratio) {
  const int n = static_cast<int>(input.size());
  // The spare 1000 frames leave the converter room beyond the exact product: 48000 frames at ratio
  // 0.459375 make 22050, so 23050 are reserved.
  const int room = static_cast<int>(n * ratio + 1000.0);
  if (n < 0 || room < 0) throw std::bad_array_new_length();
  std::unique_ptr<float[]> in(new float[static_cast<size_t>(n)]);
  std::unique_ptr<float[]> out(new float[static_cast<size_t>(room)]);
  src_short_to_float_array(input.data(), in.get(), n);
  SRC_DATA job{};
  job.data_in = in.get();
  job.data_out = out.get();
  job.input_frames = n;
  job.output_frames = room;
  job.src_ratio = ratio;
  job.output_frames_gen = 0;
  src_simple(&job, SRC_SINC_BEST_QUALITY, 1);
  // The size is the whole room and not the number of frames generated; the next line fills only
  // the generated part, and elements newly added here are zero.
  output.resize(static_cast<size_t>(room));
  src_float_to_short_array(out.get(), output.data(), static_cast<int>(job.output_frames_gen));
}

void changeSampleRate(const std::vector<int16_t>& input, std::vector<int16_t>& output, int sourceRate,
                      int targetRate) {
  // The division is done in double, as whole numbers would give 0 for 22050 / 48000 instead of
  // 0.459375.
  changeSampleRate(input, output, static_cast<double>(targetRate) / static_cast<double>(sourceRate));
}

void changeSampleRateS16(const std::string& input, std::string& output, double ratio) {
  // Samples are put together from low and high byte, so the bytes 34 12 (hex) become 0x1234 on any
  // machine. An odd last byte is dropped. The unsigned casts stop a low byte of 0x80 or more from
  // spreading its sign into the high one.
  std::vector<int16_t> samples(input.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(input[2 * i])) |
                                      static_cast<uint16_t>(static_cast<unsigned char>(input[2 * i + 1]) << 8));
  std::vector<int16_t> converted;
  changeSampleRate(samples, converted, ratio);
  output.assign(converted.size() * 2, '\0');
  for (size_t i = 0; i < converted.size(); ++i) {
    const auto v = static_cast<uint16_t>(converted[i]);
    output[2 * i] = static_cast<char>(v & 0xFF);
    output[2 * i + 1] = static_cast<char>(v >> 8);
  }
}

}  // namespace AudioProcessor

// ---- model files ----

// A file past the limit of its kind (densities are models, trees and
// windows tables) is told and given as missing, before any of it is read.
std::vector<vfs::File*> INIT_HTS_PATH(vfs::Root& root, const char* name, bool binary) {
  // The result always has exactly one element, null for a missing or refused file, so callers can
  // take [0] without a test and leave the null to the loader.
  vfs::File* file = root.GetFile(name);
  if (!file) return {nullptr};
  try {
    using talvex_vfs_loader::EntryKind;
    talvex_vfs_loader::vfsCheckEntrySize(file, binary ? EntryKind::Model : EntryKind::Table);
  } catch (const std::runtime_error& e) {
    talvex::logLine(kTag, "HMM model: %s: %s", name, e.what());
    return {nullptr};
  }
  file->open(binary ? "rb" : "r");
  return {file};
}

std::vector<vfs::File*> INIT_HTS_PATH3(vfs::Root& root, const char* name1, bool binary1, const char* name2,
                                       bool binary2, const char* name3, bool binary3) {
  // A braced list is evaluated from left to right, so the files are opened in the order given, and
  // a missing one keeps its place as null.
  return {INIT_HTS_PATH(root, name1, binary1)[0], INIT_HTS_PATH(root, name2, binary2)[0],
          INIT_HTS_PATH(root, name3, binary3)[0]};
}

// ---- CTTSEngine ----

CTTSEngine::CTTSEngine(uint64_t samplingRate, double speed) : samplingRate(samplingRate), speed(speed) {}

CTTSEngine::~CTTSEngine() {
  if (engine) {
    // The clear call releases what the engine holds but not the struct itself, which came from
    // calloc in Configure.
    HTS_Engine_clear(engine);
    std::free(engine);
  }
}

bool CTTSEngine::Configure(vfs::Root& root) {
  // Stored in the member before anything can fail, so the destructor cleans up after a false
  // return or an exception below.
  engine = static_cast<HTS_Engine*>(std::calloc(1, sizeof(HTS_Engine)));
  if (!engine) throw std::bad_alloc();
  HTS_Engine_initialize(engine);

  // Each step reads its files just before it needs them; a failing step
  // leaves the later files untouched.
  VoiceImageBuilder voice;
  {
    auto pdf = INIT_HTS_PATH(root, "dur.pdf", true);
    auto tree = INIT_HTS_PATH(root, "tree-dur.inf", false);
    if (!voice.loadDuration(pdf[0], tree[0])) return false;
  }
  struct Stream {
    const char *pdf, *tree, *win1, *win2, *win3;
    bool msd;
    int windows;
  };
  // The position in this table is the stream number used in the rest of the method: 0 for mgc, 1
  // for lf0, 2 for lpf. Only lf0 has msd set, and lpf has a single window.
  const Stream streams[3] = {
      {"mgc.pdf", "tree-mgc.inf", "mgc.win1", "mgc.win2", "mgc.win3", false, 3},
      {"lf0.pdf", "tree-lf0.inf", "lf0.win1", "lf0.win2", "lf0.win3", true, 3},
      {"lpf.pdf", "tree-lpf.inf", "lpf.win1", nullptr, nullptr, false, 1},
  };
  for (int s = 0; s < 3; ++s) {
    const Stream& st = streams[s];
    auto pdf = INIT_HTS_PATH(root, st.pdf, true);
    auto tree = INIT_HTS_PATH(root, st.tree, false);
    auto windows = st.windows == 3 ? INIT_HTS_PATH3(root, st.win1, false, st.win2, false, st.win3, false)
                                   : INIT_HTS_PATH(root, st.win1, false);
    if (!voice.loadParameter(pdf[0], tree[0], windows, s, st.msd)) return false;
  }
  // Only streams 0 and 1 have these files, which is why the gv interpolation weights at the end
  // stop at 2.
  const char* const gvFiles[2][2] = {{"gv-mgc.pdf", "tree-gv-mgc.inf"}, {"gv-lf0.pdf", "tree-gv-lf0.inf"}};
  for (int s = 0; s < 2; ++s) {
    auto pdf = INIT_HTS_PATH(root, gvFiles[s][0], true);
    auto tree = INIT_HTS_PATH(root, gvFiles[s][1], false);
    if (!voice.loadGv(pdf[0], tree[0], s)) return false;
  }
  {
    auto tree = INIT_HTS_PATH(root, "gv-switch.inf", false);
    if (!voice.loadGvSwitch(tree[0])) return false;
  }

  VoiceImageSettings settings;
  // Rate, frame period and alpha are given here for the image and again to the engine after
  // loading; a change has to be made in both places. At 48000 Hz a period of 240 samples is 5 ms,
  // or 200 frames a second.
  settings.samplingRateHz = samplingRate;
  settings.framePeriod = 240;
  settings.alpha = 0.55;
  settings.gammaStage = 0;
  settings.logGain = true;
  std::string image;
  try {
    image = voice.build(settings);
  } catch (const std::runtime_error& e) {
    talvex::logLine(kTag, "%s", e.what());
    return false;
  }
  {
    // The block keeps the memory file open during the load and closes it straight after. The
    // const_cast is needed because hts_engine takes an array of char*.
    const MemoryFile file(image);
    char* path = const_cast<char*>(file.path().c_str());
    if (HTS_Engine_load(engine, &path, 1) != TRUE) {
      talvex::logLine(kTag, "hts_engine refused the voice image");
      return false;
    }
  }

  HTS_Engine_set_sampling_frequency(engine, static_cast<size_t>(static_cast<int>(samplingRate)));
  HTS_Engine_set_fperiod(engine, 240);
  HTS_Engine_set_alpha(engine, 0.55);
  HTS_Engine_set_beta(engine, 0.0);
  HTS_Engine_set_audio_buff_size(engine, 1600);
  // Stream 1 is lf0, the one loaded with msd set; the threshold decides whether a frame counts as
  // voiced.
  HTS_Engine_set_msd_threshold(engine, 1, 0.5);
  for (size_t s = 0; s < 3; ++s) HTS_Engine_set_gv_weight(engine, s, 1.0);
  HTS_Engine_set_duration_interpolation_weight(engine, 0, 1.0);
  // One voice is loaded, so it has index 0 and takes the full weight in each interpolation.
  for (size_t s = 0; s < 3; ++s) HTS_Engine_set_parameter_interpolation_weight(engine, 0, s, 1.0);
  for (size_t s = 0; s < 2; ++s) HTS_Engine_set_gv_interpolation_weight(engine, 0, s, 1.0);
  return true;
}

// Leaves the finished speech inside the engine; after a normal return the caller must copy it out
// and then refresh. When synthesis fails it refreshes the engine itself before throwing.
void CTTSEngine::prepare(const std::list<std::string>& labels) {
  if (!engine || HTS_Engine_get_nvoices(engine) == 0) throw std::runtime_error("no voice loaded");
  // The label text, one line per label, tokenised at blanks, tabs and line
  // feeds; the added NUL stops the token reader after the last token.
  std::string text;
  for (const std::string& l : labels) {
    if (!text.empty()) text += '\n';
    text += l;
  }
  text.push_back('\0');
  std::vector<std::string> tokens;
  size_t index = 0;
  std::string token;
  while (htsfile::getTokenFromString(text.c_str(), &index, token))
    if (!token.empty()) tokens.push_back(labelLineForEngine(token));
  // These pointers lead into the strings of tokens, which must not change or move until the engine
  // has read the lines.
  std::vector<char*> lines;
  for (std::string& t : tokens) lines.push_back(t.data());

  if (speed != 1.0) HTS_Engine_set_speed(engine, speed);
  // Each stage works on the result of the one before: states, then parameters, then samples. The
  // || stops at the first failure, so no stage runs on missing input.
  if (HTS_Engine_generate_state_sequence_from_strings(engine, lines.data(), lines.size()) != TRUE ||
      HTS_Engine_generate_parameter_sequence(engine) != TRUE || HTS_Engine_generate_sample_sequence(engine) != TRUE) {
    HTS_Engine_refresh(engine);
    throw std::runtime_error("HMM synthesis failed");
  }
}

void CTTSEngine::appendSamples(CMemoryBuffer& out) {
  const size_t n = HTS_Engine_get_nsamples(engine);
  for (size_t i = 0; i < n; ++i) {
    const double x = HTS_Engine_get_generated_speech(engine, i);
    // Clamps before converting, because casting a double outside the range of int16_t is
    // undefined. 40000.0 becomes 32767, and values in range are cut towards zero, so -12.9 becomes
    // -12.
    const int16_t sample = x > 32767.0 ? 32767 : (x < -32768.0 ? -32768 : static_cast<int16_t>(x));
    out.Write(&sample, sizeof sample, 1);
  }
}

void CTTSEngine::SynthesizeRAW(const std::list<std::string>& labels, CMemoryBuffer& out) {
  // Stands outside the try block because prepare does its own refresh on failure. From here on the
  // samples are in the engine, and both ways out have to refresh it, but only after the copy,
  // since refreshing discards them.
  prepare(labels);
  try {
    appendSamples(out);
  } catch (...) {
    HTS_Engine_refresh(engine);
    throw;
  }
  HTS_Engine_refresh(engine);
}

void CTTSEngine::SynthesizeWAV(const std::list<std::string>& labels, CMemoryBuffer& out) {
  prepare(labels);
  try {
    const uint32_t n = static_cast<uint32_t>(HTS_Engine_get_nsamples(engine));
    const uint32_t rate = static_cast<uint32_t>(HTS_Engine_get_sampling_frequency(engine));
    // 36 is the part of the header after the size field: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's head. With 1000 samples chunkSize is 2036 and dataSize 2000.
    const uint32_t chunkSize = 2 * n + 36, fmtSize = 16, byteRate = 2 * rate, dataSize = 2 * n;
    const uint16_t format = 1, channels = 1, blockAlign = 2, bits = 16;
    // The sample count is already known, so the 44-byte header can go out complete before the
    // samples. The tags are written as one-byte elements, to which byte order does not apply.
    out.WriteLE("RIFF", 1, 4);
    out.WriteLE(&chunkSize, 4, 1);
    out.WriteLE("WAVE", 1, 4);
    out.WriteLE("fmt ", 1, 4);
    out.WriteLE(&fmtSize, 4, 1);
    out.WriteLE(&format, 2, 1);
    out.WriteLE(&channels, 2, 1);
    out.WriteLE(&rate, 4, 1);
    out.WriteLE(&byteRate, 4, 1);
    out.WriteLE(&blockAlign, 2, 1);
    out.WriteLE(&bits, 2, 1);
    out.WriteLE("data", 1, 4);
    out.WriteLE(&dataSize, 4, 1);
    appendSamples(out);
  } catch (...) {
    HTS_Engine_refresh(engine);
    throw;
  }
  HTS_Engine_refresh(engine);
}

}  // namespace hmmvox
