// The exported htsengine_ functions over CTTSEngine and the two voice archives
// linked into the library image. Exceptions stop here: each becomes a 0
// result and a log line.
#include "hmmvox.h"

#include <cstdint>
#include <exception>
#include <list>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "CDecimal.h"
#include "Log.h"
#include "TTSEngine.h"
#include "vfs/VFSFile.h"
#include "vfs/VFSRoot.h"
#include "vfs/VFSZipArchiveLoader.h"

extern "C" {
// Linker symbols for the first byte of each embedded zip and the byte after its last. Only their
// addresses matter; end minus start is the size.
extern const unsigned char _binary_hts_veska_zip_start[];
extern const unsigned char _binary_hts_veska_zip_end[];
extern const unsigned char _binary_hts_marel_zip_start[];
extern const unsigned char _binary_hts_marel_zip_end[];
}

namespace {

constexpr const char* kTag = "hmmvox";
constexpr int kSynthesisRateHz = 48000;
constexpr int kOutputRateHz = 22050;
// Must change together with either rate above. 48000 synthesised samples give trunc(48000 x
// 0.459375 + 1000) = 23050 for the callback, zeros at the end included.
constexpr double kOutputRatio = 0.459375;  // 22050 / 48000

// A view that owns nothing; the bytes belong to the library image.
struct ZipRes {
  const unsigned char* data;
  size_t size;
};

const ZipRes veskaZipRes{_binary_hts_veska_zip_start,
                         static_cast<size_t>(_binary_hts_veska_zip_end - _binary_hts_veska_zip_start)};
const ZipRes marelZipRes{_binary_hts_marel_zip_start,
                         static_cast<size_t>(_binary_hts_marel_zip_end - _binary_hts_marel_zip_start)};

// Reports failure by throwing. The tree and the archive file are local and go away on return, so
// Configure has to read the models within this call.
void createEngine(void** out, const char* modelName) {
  auto* engine = new hmmvox::CTTSEngine(kSynthesisRateHz, 1.0);
  *out = engine;  // stored at once: after a failure the caller frees it

  vfs::Root root;
  root.AddArchiveLoader(new vfs::VFSZipArchiveLoader());
  // Building a std::string from null is undefined, so null becomes an exception that
  // htsengine_CreateEngine can log.
  if (!modelName) throw std::logic_error("basic_string: construction from null is not valid");
  const std::string name = modelName;
  const ZipRes* archive = nullptr;
  if (name == "veska")
    archive = &veskaZipRes;
  else if (name == "marel")
    archive = &marelZipRes;
  else
    throw std::runtime_error("unsupported model name");

  vfs::CountedPtr<vfs::File> file(
      new vfs::MemFile("memdata.zip", const_cast<unsigned char*>(archive->data), archive->size));
  if (!root.AddArchive(file.get(), "", nullptr)) throw std::runtime_error("unable to add archive");
  if (!engine->Configure(root)) throw std::runtime_error("unable to configure HFS");
}

}  // namespace

extern "C" {

// There is no result to return, so a failure shows only in the log.
HMMVOX_API void htsengine_Initialize(void) {
  try {
    CDecimal::Initialize(6);
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "htsengine_Initialize failed: %s", e.what());
  }
}

// A 0 result can still leave an engine in *out, for example after an unknown voice name; the
// caller has to pass it to htsengine_FreeEngine. *out is null only when the engine itself could
// not be created.
HMMVOX_API int htsengine_CreateEngine(void** out, const char* voiceName) {
  if (!out) {
    talvex::logLine(kTag, "htsengine_CreateEngine: null out-parameter");
    return 0;
  }
  *out = nullptr;
  try {
    createEngine(out, voiceName);
    return 1;
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "htsengine_CreateEngine failed: %s", e.what());
  } catch (...) {
    talvex::logLine(kTag, "htsengine_CreateEngine failed: unknown error");
  }
  return 0;
}

// Null is accepted, since delete ignores it. An engine may be passed only once.
HMMVOX_API void htsengine_FreeEngine(void* engine) { delete static_cast<hmmvox::CTTSEngine*>(engine); }

// The audio belongs to a local vector, so the callback must copy what it wants to keep. Without a
// callback the text is still synthesised and the result is 1.
HMMVOX_API int htsengine_SynthesizeToCallback(void* engine, const char* phonemes, htsengine_AudioCallback callback,
                                              void* userData) {
  try {
    if (!engine) throw std::invalid_argument("null engine");
    if (!phonemes) throw std::logic_error("basic_string: construction from null is not valid");
    auto* tts = static_cast<hmmvox::CTTSEngine*>(engine);
    const std::list<std::string> labels = tts->Convert2HTS(phonemes);
    hmmvox::CMemoryBuffer buffer;
    tts->SynthesizeRAW(labels, buffer);
    const int32_t count = static_cast<int32_t>(buffer.used) / 2;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    // Joins byte pairs, low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1 after the
    // cast.
    for (int32_t i = 0; i < count; ++i)
      samples[i] = static_cast<int16_t>(static_cast<uint16_t>(buffer.data[2 * i]) |
                                        static_cast<uint16_t>(buffer.data[2 * i + 1] << 8));
    std::vector<int16_t> resampled;
    hmmvox::AudioProcessor::changeSampleRate(samples, resampled, kOutputRatio);
    htsengine_GeneratedAudio audio{resampled.data(), static_cast<int32_t>(resampled.size()), kOutputRateHz, 16};
    // Called inside the try block, so an exception from the callback also ends as a log line and
    // 0.
    if (callback) callback(&audio, userData);
    return 1;
  } catch (const std::exception& e) {
    talvex::logLine(kTag, "htsengine_SynthesizeToCallback failed: %s", e.what());
  } catch (...) {
    talvex::logLine(kTag, "htsengine_SynthesizeToCallback failed: unknown error");
  }
  return 0;
}

}  // extern "C"
