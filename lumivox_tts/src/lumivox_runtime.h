// Inside libLumivox: the handle types, model loading, the inputs and the
// per-call set-up of the voice modules, the stop operator and the speed
// change of streams. The exported functions (entrypoint.cpp) are thin
// wrappers over these; everything here may throw.
#pragma once

#include <caffe2/serialize/read_adapter_interface.h>
#include <torch/library.h>
#include <torch/script.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "cLumivox.h"
#include "vfs/vfs.h"

struct cLumivoxEngine {};

struct cLumivoxModel {
  torch::jit::Module module;
  std::string voiceName;
  std::string lang;
  std::set<std::string> features;
};

struct cLumivoxStream {
  cLumivoxModel* model = nullptr;  // not owned; outlives the stream
  c10::IValue state;               // the module's stream-state object
  int32_t expectedSampleCount = 0;
};

namespace lumivox_tts {

inline constexpr int32_t kSampleRate = 22050;
inline constexpr int32_t kBitsPerSample = 16;

bool neverStop(void* userData);

// Raised by the stop operator. The TorchScript interpreter rethrows it as a
// runtime error whose message is its own traceback ending in "STOP", so the
// operator also sets stopRaised and callers classify by that flag.
class stop_exception : public std::exception {
public:
  const char* what() const noexcept override { return "STOP"; }
};

// Options of the synthesis call in progress (null outside those calls).
extern const cLumivoxSynthesizeOptions* currentOptions;
// Set when the stop operator raised during the call in progress.
extern bool stopRaised;
// Registration of the operator library "my_ops" (null when not initialised).
extern std::unique_ptr<torch::Library> opsLibrary;

// Kernel of my_ops::stop; the value is ignored.
void stopKernel(int64_t value);
// Registers my_ops::stop unless it is registered already.
void registerOps();
void unregisterOps();
// True when e ends a synthesis because a stop was requested.
bool isStop(const std::exception& e);

// Lets the TorchScript loader read a file of the virtual file system. The
// file is not owned, never opened or closed here.
class VFSReadAdapterInterface : public caffe2::serialize::ReadAdapterInterface {
public:
  explicit VFSReadAdapterInterface(vfs::File* file) : file_(file) {}
  size_t size() const override;
  size_t read(uint64_t pos, void* buf, size_t n, const char* what = "") const override;
  ~VFSReadAdapterInterface() override = default;

private:
  vfs::File* file_;
};

// Loads a voice archive; throws std::exception with the message to log.
std::unique_ptr<cLumivoxModel> loadModel(const std::string& path, const std::string& voiceName, std::string& version);

bool isStreamSupported(const cLumivoxModel& model);

c10::Dict<std::string, c10::IValue> makeOptionsDict(const cLumivoxSynthesizeOptions& options);

struct ModelInputs {
  at::Tensor ids;      // int64 [1, n]
  at::Tensor lengths;  // int64 [1] holding n
};
ModelInputs makeInputs(const std::string& phonemes);

// Set-up around one module run of a synthesis call: seed 1, no gradients,
// graph optimisation off, stop flag down, current options set (cleared
// again when the object goes; the stop flag stays for the caller to read).
class CallSetup {
public:
  explicit CallSetup(const cLumivoxSynthesizeOptions& options);
  ~CallSetup();
  CallSetup(const CallSetup&) = delete;
  CallSetup& operator=(const CallSetup&) = delete;

private:
  c10::NoGradGuard noGrad_;
};

// Runs "forward" the way the model's features and signature ask for.
at::Tensor runBatch(cLumivoxModel& model, const ModelInputs& inputs, const cLumivoxSynthesizeOptions& options);

// Starts a stream (forward_stream_init, speed change, expected count).
std::unique_ptr<cLumivoxStream> startStream(cLumivoxModel& model, const ModelInputs& inputs,
                                            const cLumivoxSynthesizeOptions& options);
// Drops the overlap frames, stretches the mel by 1 / speed (nearest
// neighbour) and appends the overlap frames again.
void changeStreamSpeed(cLumivoxStream& stream, float speed);

struct StreamStep {
  at::Tensor samples;
  c10::IValue nextState;
  bool finished = false;
};
StreamStep runStreamStep(cLumivoxStream& stream);

using Clock = std::chrono::steady_clock;
// Clears the fields every producing call clears on entry.
void clearAudio(cLumivoxGeneratedAudio* out);
// The samples of a module's result as 16-bit values (converted when they
// are of another type or not contiguous); the count is the first dimension.
at::Tensor samplesOf(const at::Tensor& result);
// Copies the samples into a new array and fills the record; expected < 0
// means the sample count.
void fillAudio(cLumivoxGeneratedAudio* out, const at::Tensor& samples, Clock::time_point start, int32_t expected);

}  // namespace lumivox_tts
