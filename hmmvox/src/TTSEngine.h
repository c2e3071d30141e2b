#pragma once
// One HMM voice ready to synthesise: phoneme string -> HTS full-context labels
// -> hts_engine at the engine's rate -> 16-bit samples.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

struct _HTS_Engine;

namespace vfs {
class File;
class Root;
}  // namespace vfs

namespace hmmvox {

// Growable byte buffer; grows in 64 KiB steps.
class CMemoryBuffer {
 public:
  CMemoryBuffer() = default;
  ~CMemoryBuffer();
  CMemoryBuffer(const CMemoryBuffer&) = delete;
  CMemoryBuffer& operator=(const CMemoryBuffer&) = delete;

  // Appends size x count bytes; std::bad_alloc leaves the buffer as it was.
  void Write(const void* source, size_t size, size_t count);
  // Same as Write: this platform is little-endian.
  void WriteLE(const void* source, size_t size, size_t count) { Write(source, size, count); }

  unsigned char* data = nullptr;
  size_t capacity = 0;
  size_t used = 0;
};

// The library's own sample-rate converter (libsamplerate, best sinc).
namespace AudioProcessor {
// ratio = output rate / input rate. The output holds trunc(n x ratio + 1000)
// samples: the converted ones, then zeros.
void changeSampleRate(const std::vector<int16_t>& input, std::vector<int16_t>& output, double ratio);
void changeSampleRate(const std::vector<int16_t>& input, std::vector<int16_t>& output, int sourceRate,
                      int targetRate);
// Input and output as 16-bit little-endian sample bytes (a trailing odd byte is ignored).
void changeSampleRateS16(const std::string& input, std::string& output, double ratio);
}  // namespace AudioProcessor

// Replaces every occurrence of find, left to right, never searching inside
// inserted text.
void FindAndReplace(std::string& text, const char* find, const char* replacement);

// Looks name up in the tree and opens it ("rb" when binary, else "r");
// one element, null when the archive lacks the file.
std::vector<vfs::File*> INIT_HTS_PATH(vfs::Root& root, const char* name, bool binary);
std::vector<vfs::File*> INIT_HTS_PATH3(vfs::Root& root, const char* name1, bool binary1, const char* name2,
                                       bool binary2, const char* name3, bool binary3);

class CTTSEngine {
 public:
  CTTSEngine(uint64_t samplingRate, double speed);
  ~CTTSEngine();
  CTTSEngine(const CTTSEngine&) = delete;
  CTTSEngine& operator=(const CTTSEngine&) = delete;

  // Loads the voice's twenty model files from the tree and sets the synthesis
  // parameters. False when a file is missing or malformed (logged).
  bool Configure(vfs::Root& root);

  std::list<std::string> Convert2HTS(const std::string& phonemes) const;

  // Appends the samples of the labels (16-bit, little-endian, samplingRate).
  // Throws std::runtime_error when hts_engine fails; the engine is ready for
  // the next call either way.
  void SynthesizeRAW(const std::list<std::string>& labels, CMemoryBuffer& out);
  // The same behind a RIFF/WAVE header.
  void SynthesizeWAV(const std::list<std::string>& labels, CMemoryBuffer& out);

  uint64_t samplingRate;
  double speed;
  _HTS_Engine* engine = nullptr;

 private:
  // Runs hts_engine over the labels; the caller reads the samples and refreshes.
  void prepare(const std::list<std::string>& labels);
  void appendSamples(CMemoryBuffer& out);
};

}  // namespace hmmvox
