/*
 * Turns a phoneme string into 16-bit samples by running a TorchScript module, either in one
 * forward call or step by step through a state object the module defines. Inputs come from
 * makeInputs, a live CallSetup surrounds runBatch or startStream, and samplesOf and fillAudio turn
 * the resulting tensor into the caller's record. A stream borrows its model and carries the latest
 * state, which the caller of runStreamStep must store back before the next step. Stop requests
 * pass through process-wide variables, so synthesis calls must not overlap.
 */
#include "lumivox_runtime.h"

#include <torch/csrc/jit/runtime/graph_executor.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "StringUtils.h"
#include "lumivox_symbols.h"
#include "talvex_vfs_loader.h"

namespace lumivox_tts {

// The only way for stopKernel to reach the caller's callback, since the operator receives nothing
// but an integer from the module. Null outside the life of a CallSetup.
const cLumivoxSynthesizeOptions* currentOptions = nullptr;
bool stopRaised = false;
std::unique_ptr<torch::Library> opsLibrary;

bool neverStop(void*) { return false; }

void stopKernel(int64_t) {
  const cLumivoxSynthesizeOptions* options = currentOptions;
  if (!options || !options->isStopRequested) return;
  if (options->isStopRequested(options->userData)) {
    // Set before the throw because the TorchScript interpreter may rethrow the exception as
    // another type with a longer text, and isStop must still recognise it.
    stopRaised = true;
    throw stop_exception();
  }
}

void registerOps() {
  if (opsLibrary) return;  // a second initialisation keeps the registration it has
  // Held in a local until the operator is defined: if either step throws, the registration is
  // undone and opsLibrary stays null, so a later call can try again.
  auto library = std::make_unique<torch::Library>(torch::Library::DEF, "my_ops", c10::nullopt, __FILE__, __LINE__);
  library->def("stop", &stopKernel);
  opsLibrary = std::move(library);
}

void unregisterOps() { opsLibrary.reset(); }

bool isStop(const std::exception& e) { return stopRaised || std::strcmp(e.what(), "STOP") == 0; }

// ---- loading -----------------------------------------------------------------

size_t VFSReadAdapterInterface::size() const {
  const int64_t bytes = file_->size();
  // Checked before the cast, which would turn a negative size into a huge unsigned one.
  if (bytes < 0) throw std::runtime_error("unable to open module file (vfs)");
  return static_cast<size_t>(bytes);
}

size_t VFSReadAdapterInterface::read(uint64_t pos, void* buf, size_t n, const char*) const {
  // The loader asks for arbitrary offsets, so each read positions the file itself. All reads share
  // that one position and must not run at the same time.
  file_->seek(static_cast<int64_t>(pos), SEEK_SET);
  return static_cast<size_t>(file_->read(buf, n));
}

std::unique_ptr<cLumivoxModel> loadModel(const std::string& path, const std::string& voiceName, std::string& version) {
  std::string name;
  std::shared_ptr<vfs::Root> root = talvex_vfs_loader::vfsLoadTalvexModel(path, voiceName, name);
  using talvex_vfs_loader::EntryKind;
  // The only entry a voice must have. The others are optional: lang falls back to "en_us", version
  // to "3", and features to an empty set.
  vfs::File* moduleFile = root->GetFile("module.pt");
  if (!moduleFile || !moduleFile->open("rb")) throw std::runtime_error("unable to open module file (vfs)");
  // The module loader reads what the entry declares: a small zip may declare
  // gigabytes, so the entry is held to the model limit before any is read,
  // and so are the module's own zip entries, which libtorch inflates.
  try {
    talvex_vfs_loader::vfsCheckEntrySize(moduleFile, EntryKind::Model);
    talvex_vfs_loader::vfsCheckNestedZip(moduleFile);
  } catch (...) {
    // Nothing closes the entry automatically here, so it is closed by hand before the error goes
    // on to the caller.
    moduleFile->close();
    throw;
  }

  auto model = std::make_unique<cLumivoxModel>();
  model->voiceName = name;
  model->module = torch::jit::load(std::make_shared<VFSReadAdapterInterface>(moduleFile), c10::nullopt);
  moduleFile->close();

  vfs::File* lang = root->GetFile("lang");
  model->lang = lang ? talvex_vfs_loader::vfsReadFile(lang, EntryKind::Setting) : "en_us";
  // The names steer later calls: without "with_options_parameter", runBatch picks its arguments
  // from the schema of forward and streaming is refused.
  if (vfs::File* features = root->GetFile("features"))
    for (auto& feature : StringUtils::split(talvex_vfs_loader::vfsReadFile(features, EntryKind::Setting), ","))
      model->features.insert(std::move(feature));
  vfs::File* versionFile = root->GetFile("version");
  version = versionFile ? talvex_vfs_loader::vfsReadFile(versionFile, EntryKind::Setting) : "3";
  return model;
}

bool isStreamSupported(const cLumivoxModel& model) {
  // Both are needed because startStream always passes an options dictionary to the module.
  return model.features.count("with_streaming_support") && model.features.count("with_options_parameter");
}

// ---- inputs and set-up ---------------------------------------------------------

c10::Dict<std::string, c10::IValue> makeOptionsDict(const cLumivoxSynthesizeOptions& options) {
  // Values are of type Any because the entries mix bool, double and integer. A key that is left
  // out leaves that setting to the module.
  c10::impl::GenericDict dict(c10::StringType::get(), c10::AnyType::get());
  dict.insert("denoise", options.denoise != 0);
  if (options.denoiserLevel != 0.0f) dict.insert("denoiser_level", static_cast<double>(options.denoiserLevel));
  if (options.streamSubFrameSize != 0) dict.insert("stream_sub_frame_size", static_cast<int64_t>(options.streamSubFrameSize));
  dict.insert("stream_overlap", options.streamOverlap != 0.0f ? static_cast<double>(options.streamOverlap) : 0.25);
  return c10::impl::toTypedDict<std::string, c10::IValue>(std::move(dict));
}

ModelInputs makeInputs(const std::string& phonemes) {
  std::vector<int64_t> ids = symbolsToIds(phonemes);
  // A batch of one: five ids give an id tensor of shape 1 x 5 and a length tensor holding 5.
  const int64_t n = static_cast<int64_t>(ids.size());
  ModelInputs inputs;
  // The tensor owns a copy: a module may keep its input in a stream state
  // that lives longer than this call.
  inputs.ids = torch::from_blob(ids.data(), {1, n}, torch::kLong).clone();
  inputs.lengths = torch::full({1}, n, torch::kLong);
  return inputs;
}

CallSetup::CallSetup(const cLumivoxSynthesizeOptions& options) {
  // Reseeding on each call makes the module draw the same random numbers for the same input,
  // whatever was synthesised before.
  torch::manual_seed(1);  // the CPU generator and, where present, every GPU's
  torch::jit::setGraphExecutorOptimize(false);
  stopRaised = false;
  // Only the address is kept, so the options must outlive this object.
  currentOptions = &options;
}

CallSetup::~CallSetup() { currentOptions = nullptr; }

// ---- batch -----------------------------------------------------------------------

at::Tensor runBatch(cLumivoxModel& model, const ModelInputs& inputs, const cLumivoxSynthesizeOptions& options) {
  if (model.features.count("with_options_parameter"))
    return model.module.forward({inputs.ids, inputs.lengths, makeOptionsDict(options)}).toTensor();
  torch::jit::Method forward = model.module.get_method("forward");
  // A forward with ids, lengths and one number counts as 4 here; one with two further inputs
  // counts as 6.
  const size_t inputCount = forward.function().getSchema().arguments().size();  // the module included
  if (inputCount == 4) return forward({inputs.ids, inputs.lengths, 0.667}).toTensor();
  // Reads the denoise switch through currentOptions, so a CallSetup must be alive. The caller's
  // denoiserLevel is not used on this route.
  if (inputCount == 6)
    return forward({inputs.ids, inputs.lengths, 0.667, currentOptions->denoise != 0, 0.1}).toTensor();
  throw std::runtime_error("forward takes " + std::to_string(inputCount) + " inputs");
}

// ---- streams ---------------------------------------------------------------------

std::unique_ptr<cLumivoxStream> startStream(cLumivoxModel& model, const ModelInputs& inputs,
                                            const cLumivoxSynthesizeOptions& options) {
  auto stream = std::make_unique<cLumivoxStream>();
  stream->model = &model;
  stream->state =
      model.module.get_method("forward_stream_init")({inputs.ids, inputs.lengths, makeOptionsDict(options)});
  const float speed = options.speed;
  if (!(speed == 0.0f || speed == 1.0f)) {  // NaN counts as a change
    fprintf(stderr, "[LVX_RUN] Changing speed to %.2f\n", speed);
    changeStreamSpeed(*stream, speed);
  }
  // Read after any speed change, because changeStreamSpeed rewrites this attribute. With 152
  // frames and a hop of 256, the expected count is 38912 samples.
  const int64_t frames = stream->state.toObject()->getAttr("melspec_size_t").toInt();
  const int64_t hop = model.module.attr("mb_hp_audio_hop_length").toInt();
  // Multiplied as 32-bit values: the count the record carries.
  stream->expectedSampleCount =
      static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(frames)) * static_cast<uint32_t>(static_cast<int32_t>(hop)));
  return stream;
}

// Rewrites the mel inside the state object before the first step. Example: 200 frames, sub-frame
// size 40, overlap 0.25 and speed 1.25 give a tail of 10, 190 kept frames, 152 stretched ones, and
// a final mel of 162 frames.
void changeStreamSpeed(cLumivoxStream& stream, float speed) {
  auto state = stream.state.toObject();
  const at::Tensor mel = state->getAttr("melspec").toTensor();
  const double overlap = state->getAttr("overlap").toDouble();
  const int32_t subFrameSize = static_cast<int32_t>(state->getAttr("sub_frame_size").toInt());
  if (mel.dim() != 3) throw std::runtime_error("melspec must have three dimensions");
  const int64_t frames = mel.size(2);
  // Overlap frames; a tail longer than the mel is the whole mel.
  const double tailValue = static_cast<double>(subFrameSize) * overlap;
  int64_t tail = 0;
  // Compared as doubles before the cast, so an oversized product never reaches the integer
  // conversion. Products below 1, and NaN, leave the tail at 0.
  if (tailValue >= static_cast<double>(frames)) tail = frames;
  else if (tailValue >= 1.0) tail = static_cast<int64_t>(tailValue);
  const at::Tensor kept = mel.slice(2, 0, frames - tail);
  // Divided in single precision and only then widened; another precision can move the floor below
  // by one frame.
  const double scale = static_cast<double>(1.0f / speed);
  // Nearest-neighbour resampling with the scale recomputed from the size:
  // the output size is the floor of the kept frames times the scale.
  const double stretchedValue = std::floor(static_cast<double>(kept.size(2)) * scale);
  // The negated test also catches NaN, so a NaN speed ends here, as does a negative one that
  // yields a negative size.
  if (!(stretchedValue >= 0.0) || stretchedValue > static_cast<double>(std::numeric_limits<int32_t>::max()))
    throw std::runtime_error("invalid speed");
  const int64_t stretchedFrames = static_cast<int64_t>(stretchedValue);
  // Interpolation rejects empty sizes, so when nothing is kept or nothing would remain, an empty
  // slice stands in.
  at::Tensor stretched = stretchedFrames > 0 && kept.size(2) > 0
                             ? at::upsample_nearest1d(kept, at::IntArrayRef{stretchedFrames})
                             : kept.slice(2, 0, 0);
  // The new tail repeats the first frames of the stretched mel. slice stops at the end, so a
  // stretched mel shorter than the tail is simply repeated whole.
  at::Tensor result = at::cat({stretched, stretched.slice(2, 0, tail)}, 2);
  state->setAttr("melspec", result);
  // The recorded size leaves out the repeated tail, which keeps those frames out of
  // expectedSampleCount.
  state->setAttr("melspec_size_t", stretched.size(2));
}

StreamStep runStreamStep(cLumivoxStream& stream) {
  c10::IValue result = stream.model->module.get_method("forward_stream_next")({stream.state});
  auto tuple = result.toTuple();
  // Guards the two element reads below; further values are ignored.
  if (tuple->elements().size() < 2) throw std::runtime_error("stream step must return two values");
  StreamStep step;
  step.samples = tuple->elements()[0].toTensor();
  step.nextState = tuple->elements()[1];
  step.finished = step.nextState.toObject()->getAttr("finished").toBool();
  return step;
}

// ---- results ---------------------------------------------------------------------

void clearAudio(cLumivoxGeneratedAudio* out) {
  out->samples = nullptr;
  out->sampleCount = 0;
  out->sampleRate = 0;
  out->bitsPerSample = 0;
  out->fullSampleCount = 0;
}

at::Tensor samplesOf(const at::Tensor& result) {
  if (result.dim() < 1) throw std::runtime_error("result has no sample dimension");
  // A plain cast without scaling: a floating-point result must already be in 16-bit units, as 0.5
  // would become 0.
  at::Tensor samples = result.scalar_type() == at::kShort ? result : result.to(at::kShort);
  // Flattened to one contiguous run because fillAudio copies it with a single memcpy. Samples must
  // lie along the first dimension: shape 22050 x 1 gives 22050 samples, 1 x 22050 gives one.
  samples = samples.contiguous().reshape({-1});
  // The first dimension counts the samples; never more than the data holds.
  const int64_t count = std::min<int64_t>(result.size(0), samples.numel());
  if (count > std::numeric_limits<int32_t>::max()) throw std::runtime_error("too many samples");
  return samples.narrow(0, 0, count);
}

// Expects the int16 tensor samplesOf returns. A negative expected count marks a batch call, whose
// full count is its own; zero is taken as a real count.
void fillAudio(cLumivoxGeneratedAudio* out, const at::Tensor& samples, Clock::time_point start, int32_t expected) {
  const int32_t n = static_cast<int32_t>(samples.numel());
  int16_t* data = nullptr;  // none without samples
  if (n > 0) {
    // Allocated with new[] to match the delete[] in cLumivox_FreeGeneratedAudio; the copy makes
    // the record independent of the tensor.
    data = new int16_t[static_cast<size_t>(n)];
    std::memcpy(data, samples.data_ptr<int16_t>(), static_cast<size_t>(n) * sizeof(int16_t));
  }
  out->samples = data;
  out->sampleCount = n;
  out->fullSampleCount = expected < 0 ? n : expected;
  out->sampleRate = kSampleRate;
  out->bitsPerSample = kBitsPerSample;
  const auto elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
  // Whole milliseconds, rounded down: 1.9 ms is reported as 1.
  out->synthesisMs = static_cast<int32_t>(elapsedNs / 1000000);
  if (n >= 1) {
    // 11025 samples give 500 ms; if the call took 250 ms, the factor below is 0.5, and values
    // under 1 mean faster than playback.
    out->audioMs = static_cast<int32_t>(static_cast<float>(n) / static_cast<float>(kSampleRate) * 1000.0f);
    out->realTimeFactor = static_cast<float>(out->synthesisMs) / static_cast<float>(out->audioMs);
  } else {
    out->audioMs = 0;
    out->realTimeFactor = 0.0f;
  }
}

}  // namespace lumivox_tts
