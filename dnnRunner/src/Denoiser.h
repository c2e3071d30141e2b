// Denoising of the runner's output step: the samples go to 48 kHz, are padded
// with zeros to whole 480-sample frames, each frame passes the frame
// denoiser, and the result comes back at the output rate. The frame
// denoiser is an interface; the runner's is speexdsp's noise suppressor.
#pragma once

#include <memory>
#include <vector>

class IFrameDenoiser {
public:
  virtual ~IFrameDenoiser() = default;
  // Denoises one frame of 480 samples at 48 kHz in place (values in the
  // 16-bit range, as floats).
  virtual void processFrame(float* frame) = 0;
};

// speexdsp's preprocessor with noise suppression, one state per call.
std::unique_ptr<IFrameDenoiser> MakeSpeexFrameDenoiser();

class RNNoiseCleaner {
public:
  static constexpr int kFrameSamples = 480;
  static constexpr int kFrameRate = 48000;
  // In place on samples: from inputRate to outputRate through the denoiser.
  // An empty buffer stays empty. Denoised values are clamped to 16 bits.
  static void process(std::vector<short>& samples, int inputRate, int outputRate);
  // The same with a given frame denoiser.
  static void process(std::vector<short>& samples, int inputRate, int outputRate, IFrameDenoiser& denoiser);
};
