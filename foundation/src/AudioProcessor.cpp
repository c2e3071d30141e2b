// Resampling (libsamplerate) and tempo/pitch/volume (sonic) of 16-bit mono PCM.
#include "AudioProcessor.h"

#include <samplerate.h>
#include <sonic.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// libsamplerate's one-shot converter counts frames in long and the sonic
// stream in int; anything longer than an int is refused up front.
void checkSampleCount(size_t n)
{
    if (n > static_cast<size_t>(INT_MAX))
        throw std::runtime_error("audio too long to process");
}

std::vector<short> samplesFromBytes(const std::string& bytes)
{
    std::vector<short> samples(bytes.size() / 2);  // odd final byte ignored
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    return samples;
}

std::string bytesFromSamples(const std::vector<short>& samples)
{
    std::string bytes(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return bytes;
}

struct SonicStreamDeleter {
    void operator()(sonicStreamStruct* s) const { sonicDestroyStream(s); }
};

}  // namespace

void AudioProcessor::changeSampleRate(const std::vector<short>& in, std::vector<short>& out, double ratio)
{
    if (in.empty()) {
        out.clear();
        return;
    }
    if (std::isnan(ratio) || ratio == 1.0) {
        if (&in != &out)
            out = in;
        return;
    }
    // Refuse what the converter would refuse before sizing buffers from the
    // ratio: an empty result would otherwise pass for silence.
    if (!std::isfinite(ratio) || src_is_valid_ratio(ratio) == 0)
        throw std::runtime_error("resampling ratio " + std::to_string(ratio) + " not supported");
    checkSampleCount(in.size());

    const long n = static_cast<long>(in.size());
    std::vector<float> input(in.size());
    src_short_to_float_array(in.data(), input.data(), static_cast<int>(n));

    // Expected length plus 1000 frames of room for the converter's tail.
    const double room = static_cast<double>(n) * ratio + 1000.0;
    if (room > static_cast<double>(INT_MAX))
        throw std::runtime_error("resampled audio too long");
    std::vector<float> output(static_cast<size_t>(room));

    SRC_DATA job{};
    job.data_in = input.data();
    job.data_out = output.data();
    job.input_frames = n;
    job.output_frames = static_cast<long>(output.size());
    job.src_ratio = ratio;
    const int err = src_simple(&job, SRC_SINC_MEDIUM_QUALITY, 1);
    if (err != 0)
        throw std::runtime_error(std::string("resampling failed: ") + src_strerror(err));

    out.resize(static_cast<size_t>(job.output_frames_gen));
    src_float_to_short_array(output.data(), out.data(), static_cast<int>(job.output_frames_gen));
}

void AudioProcessor::changeSampleRate(const std::vector<short>& in, std::vector<short>& out, int fromRate, int toRate)
{
    if (fromRate == toRate) {
        if (in.empty())
            out.clear();
        else if (&in != &out)
            out = in;
        return;
    }
    if (fromRate <= 0 || toRate <= 0)
        throw std::runtime_error("sample rate " + std::to_string(fromRate) + " -> " + std::to_string(toRate) +
                                 " not supported");
    changeSampleRate(in, out, static_cast<double>(toRate) / fromRate);
}

void AudioProcessor::changeTempo(const std::vector<short>& in, std::vector<short>& out, int sampleRate,
                                 float speed, float pitch, float volume)
{
    if (in.empty()) {
        out.clear();
        return;
    }
    checkSampleCount(in.size());
    if (sampleRate <= 0)
        throw std::runtime_error("sample rate " + std::to_string(sampleRate) + " not supported");
    // These values arrive from requests and engine options. sonic walks its
    // buffers out of bounds on a negative speed or pitch and aborts on a NaN
    // pitch, so only positive finite values (and a finite volume) go in.
    if (!(speed > 0.0f) || !std::isfinite(speed) || !(pitch > 0.0f) || !std::isfinite(pitch) ||
        !std::isfinite(volume))
        throw std::runtime_error("speed " + std::to_string(speed) + ", pitch " + std::to_string(pitch) +
                                 ", volume " + std::to_string(volume) + " not supported");

    std::unique_ptr<sonicStreamStruct, SonicStreamDeleter> stream(sonicCreateStream(sampleRate, 1));
    if (!stream)
        throw std::bad_alloc();
    sonicSetSpeed(stream.get(), speed);
    sonicSetPitch(stream.get(), pitch);
    sonicSetRate(stream.get(), 1.0f);
    sonicSetVolume(stream.get(), volume);
    sonicSetChordPitch(stream.get(), 0);
    sonicSetQuality(stream.get(), 0);

    // sonic takes a non-const pointer but does not write to the input; the
    // copy also makes in == out safe.
    std::vector<short> input(in);
    if (!sonicWriteShortToStream(stream.get(), input.data(), static_cast<int>(input.size())) ||
        !sonicFlushStream(stream.get()))
        throw std::bad_alloc();  // sonic fails only when it cannot grow its buffers

    std::vector<short> produced;
    int available;
    while ((available = sonicSamplesAvailable(stream.get())) > 0) {
        const size_t have = produced.size();
        produced.resize(have + static_cast<size_t>(available));
        const int got = sonicReadShortFromStream(stream.get(), produced.data() + have, available);
        produced.resize(have + static_cast<size_t>(got > 0 ? got : 0));
        if (got <= 0)
            break;
    }
    if (!produced.empty())
        out = std::move(produced);
}

void AudioProcessor::changeTempoS16(const std::string& in, std::string& out, int sampleRate,
                                   float speed, float pitch, float volume)
{
    std::vector<short> samples = samplesFromBytes(in);
    if (samples.empty()) {
        out.clear();
        return;
    }
    std::vector<short> result;
    changeTempo(samples, result, sampleRate, speed, pitch, volume);
    out = bytesFromSamples(result);
}

void AudioProcessor::changeSampleRateS16(const std::string& in, std::string& out, double ratio)
{
    std::vector<short> samples = samplesFromBytes(in);
    if (samples.empty()) {
        out.clear();
        return;
    }
    std::vector<short> result;
    changeSampleRate(samples, result, ratio);
    out = bytesFromSamples(result);
}
