/*
 * Resamples 16-bit audio to 48 kHz, passes it block by block through a frame denoiser and
 * resamples the result to the output rate. The shorter process overload creates a speexdsp
 * denoiser for the one call and leaves the work to the longer overload. Frames go through in
 * signal order because the speexdsp state carries over from one frame to the next.
 */
#include "Denoiser.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AudioProcessor.h"

namespace {

class SpeexFrameDenoiser : public IFrameDenoiser {
public:
  SpeexFrameDenoiser() : state_(speex_preprocess_state_init(RNNoiseCleaner::kFrameSamples, RNNoiseCleaner::kFrameRate)) {
    if (!state_) throw std::runtime_error("unable to create the denoiser state");
    int on = 1;
    speex_preprocess_ctl(state_, SPEEX_PREPROCESS_SET_DENOISE, &on);
  }
  ~SpeexFrameDenoiser() override { speex_preprocess_state_destroy(state_); }
  void processFrame(float* frame) override {
    spx_int16_t buffer[RNNoiseCleaner::kFrameSamples];
    for (int i = 0; i < RNNoiseCleaner::kFrameSamples; ++i)
      buffer[i] = static_cast<spx_int16_t>(std::clamp(frame[i], -32768.0f, 32767.0f));
    speex_preprocess_run(state_, buffer);
    for (int i = 0; i < RNNoiseCleaner::kFrameSamples; ++i) frame[i] = buffer[i];
  }

private:
  SpeexPreprocessState* state_;
};

// The range tests precede the cast because converting an out-of-range float to short is undefined;
// NaN would fail both tests, so it is caught first. Fractions drop toward zero: -12.9 gives -12.
short clampToShort(float v) {
  if (std::isnan(v)) return 0;
  const float t = std::trunc(v);
  if (t >= 32767.0f) return 32767;
  if (t <= -32768.0f) return -32768;
  return static_cast<short>(t);
}

}  // namespace

std::unique_ptr<IFrameDenoiser> MakeSpeexFrameDenoiser() { return std::make_unique<SpeexFrameDenoiser>(); }

void RNNoiseCleaner::process(std::vector<short>& samples, int inputRate, int outputRate) {
  if (samples.empty()) return;
  auto denoiser = MakeSpeexFrameDenoiser();
  process(samples, inputRate, outputRate, *denoiser);
}

void RNNoiseCleaner::process(std::vector<short>& samples, int inputRate, int outputRate, IFrameDenoiser& denoiser) {
  if (samples.empty()) return;
  if (inputRate <= 0 || outputRate <= 0) throw std::runtime_error("invalid sample rate for denoising");
  std::vector<short> work;
  AudioProcessor::changeSampleRate(samples, work, static_cast<double>(kFrameRate) / inputRate);
  // The loop below reads whole frames, so zeros fill the last one: 1000 samples become (1000 / 480
  // + 1) * 480 = 1440. The padding is resampled with the rest.
  if (work.size() % kFrameSamples) work.resize((work.size() / kFrameSamples + 1) * kFrameSamples, 0);
  float frame[kFrameSamples];
  for (size_t at = 0; at < work.size(); at += kFrameSamples) {
    for (int i = 0; i < kFrameSamples; ++i) frame[i] = work[at + static_cast<size_t>(i)];
    denoiser.processFrame(frame);
    for (int i = 0; i < kFrameSamples; ++i) work[at + static_cast<size_t>(i)] = clampToShort(frame[i]);
  }
  AudioProcessor::changeSampleRate(work, samples, outputRate * (1.0 / kFrameRate));
}
