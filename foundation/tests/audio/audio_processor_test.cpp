/*
 * Runs AudioProcessor's rate and tempo conversions on generated 16-bit sine tones and judges the
 * results by length, pitch and loudness. A test typically builds its input with sine(), converts
 * it, then compares measuredFrequencyHz() and rms() with values worked out from the request,
 * within a tolerance. Refused calls, plain copies, in-place calls and the byte forms are compared
 * exactly instead. The tests share only these stateless helpers, so their order does not matter.
 */
#include "AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The default peak of 10000 gives an rms near 7071 and leaves room below 32767, the largest value
// a short holds.
std::vector<short> sine(double freqHz, int sampleRateHz, double seconds, double amplitude = 10000.0)
{
    // A fractional sample count is cut off: 22050 Hz for 0.05 s is 1102.5, giving 1102 samples.
    std::vector<short> s(static_cast<size_t>(sampleRateHz * seconds));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * std::sin(2.0 * M_PI * freqHz * i / sampleRateHz)));
    return s;
}

// Frequency from rising zero crossings over the middle part of the signal
// (edges skipped: converters and streams ramp in and out).
double measuredFrequencyHz(const std::vector<short>& s, int sampleRateHz)
{
    // For 1000 samples the window is 200 to 799. An empty vector makes both bounds 0, so the loop
    // never runs.
    const size_t from = s.size() / 5, to = s.size() - s.size() / 5;
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i) {
        // Zero counts as already risen, so -3, 0, 4 is one crossing, found at the 0.
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // Two crossings are needed to enclose one period. With fewer, last equals first and the
    // division below would be by zero; silence therefore measures as 0 Hz.
    if (crossings < 2)
        return 0.0;
    // N crossings enclose N - 1 periods: 11 crossings spread over 500 samples at 22050 Hz give 10
    // * 22050 / 500 = 441 Hz.
    return (crossings - 1) * static_cast<double>(sampleRateHz) / static_cast<double>(last - first);
}

double rms(const std::vector<short>& s)
{
    double sum = 0;
    for (short v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

// Writes each sample low byte first, the layout the S16 functions are given: -2 is 0xFFFE and
// becomes FE FF.
std::string toBytes(const std::vector<short>& s)
{
    std::string b;
    for (short v : s) {
        b.push_back(static_cast<char>(static_cast<unsigned short>(v) & 0xff));
        b.push_back(static_cast<char>(static_cast<unsigned short>(v) >> 8));
    }
    return b;
}

}  // namespace

TEST(AudioProcessor, ResamplingKeepsDurationAndPitch)
{
    struct Case { int fromHz; int toHz; double toneHz; };
    const Case cases[] = {
        {44100, 22050, 440.0},
        {16000, 22050, 300.0},
        {22050, 48000, 1000.0},
        {24000, 22050, 220.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromHz) + " -> " + std::to_string(c.toHz));
        const auto in = sine(c.toneHz, c.fromHz, 1.0);
        std::vector<short> out;
        AudioProcessor::changeSampleRate(in, out, c.fromHz, c.toHz);
        const double expected = in.size() * static_cast<double>(c.toHz) / c.fromHz;
        // From 44100 to 22050 Hz, one second should give 22050 samples, give or take 222.5. The
        // extra 2 keeps the allowance from vanishing on short signals.
        EXPECT_NEAR(static_cast<double>(out.size()), expected, expected * 0.01 + 2);
        // Measured at the new rate, so output that was merely relabelled and not resampled would
        // show a shifted tone.
        EXPECT_NEAR(measuredFrequencyHz(out, c.toHz), c.toneHz, c.toneHz * 0.01);
        EXPECT_NEAR(rms(out), rms(in), rms(in) * 0.05);
    }
}

TEST(AudioProcessor, RefusedRatioIsAnErrorNotEmptyAudio)
{
    const auto in = sine(440.0, 22050, 0.1);
    // Zero, negative, infinite and extreme ratios in both directions must throw. NaN is absent
    // because it means a plain copy, as CopiesAndClearsWithoutConverting checks.
    const double refused[] = {0.0, -2.0, 1000.0, 1.0 / 1000.0, std::numeric_limits<double>::infinity()};
    for (double ratio : refused) {
        SCOPED_TRACE(ratio);
        // Recognisable old contents show that a refused call neither clears nor partly fills the
        // output.
        std::vector<short> out{1, 2, 3};
        EXPECT_THROW(AudioProcessor::changeSampleRate(in, out, ratio), std::runtime_error);
        EXPECT_EQ(out, (std::vector<short>{1, 2, 3}));
        std::string bytesOut = "keep";
        EXPECT_THROW(AudioProcessor::changeSampleRateS16(toBytes(in), bytesOut, ratio), std::runtime_error);
        EXPECT_EQ(bytesOut, "keep");
    }
    std::vector<short> out;
    EXPECT_THROW(AudioProcessor::changeSampleRate(in, out, 0, 22050), std::runtime_error);
    EXPECT_THROW(AudioProcessor::changeTempo(in, out, 0, 1.0f, 1.0f, 1.0f), std::runtime_error);
}

TEST(AudioProcessor, TempoRefusesValuesThatWouldCorruptTheStream)
{
    // Negative speed or pitch made the stream read past its buffers and a NaN
    // pitch aborted the process; such values now throw and leave out as it was.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float speed; float pitch; float volume; };
    // Each row spoils one argument and keeps the others at 1, so a missing throw points at that
    // argument. Volume has only NaN and infinity here, since zero and negative volumes are valid.
    const Case cases[] = {
        {-1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}, {nan, 1.0f, 1.0f}, {inf, 1.0f, 1.0f},
        {1.0f, -1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, nan, 1.0f}, {1.0f, inf, 1.0f},
        {1.0f, 1.0f, nan},   {1.0f, 1.0f, inf},
    };
    const auto in = sine(440.0, 22050, 0.2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " pitch " << c.pitch << " volume " << c.volume);
        std::vector<short> out{1, 2, 3};
        EXPECT_THROW(AudioProcessor::changeTempo(in, out, 22050, c.speed, c.pitch, c.volume), std::runtime_error);
        EXPECT_EQ(out, (std::vector<short>{1, 2, 3}));
        std::string bytes = toBytes(in);
        const std::string before = bytes;
        // Input and output are the same string, so the arguments must be refused before anything
        // is written, or the caller would lose the source audio.
        EXPECT_THROW(AudioProcessor::changeTempoS16(bytes, bytes, 22050, c.speed, c.pitch, c.volume),
                     std::runtime_error);
        EXPECT_EQ(bytes, before);
    }
    // Silence and inverted polarity are still allowed volumes.
    std::vector<short> out;
    AudioProcessor::changeTempo(in, out, 22050, 1.0f, 1.0f, 0.0f);
    EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(in.size()), in.size() * 0.03);
    // An empty vector also has an rms of 0, so the length check above is what proves that silence
    // was really produced.
    EXPECT_EQ(rms(out), 0.0);
    AudioProcessor::changeTempo(in, out, 22050, 1.0f, 1.0f, -1.0f);
    // rms() squares each sample, so volume -1 gives the same level as volume 1.
    EXPECT_NEAR(rms(out), rms(in), rms(in) * 0.1);
}

TEST(AudioProcessor, CopiesAndClearsWithoutConverting)
{
    const auto in = sine(440.0, 22050, 0.05);
    std::vector<short> out{7, 7};
    AudioProcessor::changeSampleRate(in, out, 22050, 22050);
    EXPECT_EQ(out, in);
    out = {7};
    // A NaN ratio is treated like 1.0 and copies the input, whereas an infinite one throws.
    AudioProcessor::changeSampleRate(in, out, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(out, in);
    out = {7};
    AudioProcessor::changeSampleRate(in, out, 1.0);
    EXPECT_EQ(out, in);

    // Empty input empties the output from every function.
    const std::vector<short> empty;
    out = {1, 2};
    AudioProcessor::changeSampleRate(empty, out, 2.0);
    EXPECT_TRUE(out.empty());
    out = {1, 2};
    AudioProcessor::changeSampleRate(empty, out, 22050, 22050);
    EXPECT_TRUE(out.empty());
    out = {1, 2};
    AudioProcessor::changeTempo(empty, out, 22050, 2.0f, 1.0f, 1.0f);
    EXPECT_TRUE(out.empty());
    std::string bytes = "xx";
    AudioProcessor::changeTempoS16("", bytes, 22050, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(bytes.empty());
    bytes = "xx";
    AudioProcessor::changeSampleRateS16("x", bytes, 2.0);  // one odd byte is no sample
    EXPECT_TRUE(bytes.empty());
}

TEST(AudioProcessor, TempoChangesLengthPitchAndVolume)
{
    struct Case { float speed; float pitch; float volume; };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f},
        {2.0f, 1.0f, 1.0f},
        {0.5f, 1.0f, 1.0f},
        {1.3f, 1.0f, 1.0f},
        {1.0f, 1.5f, 1.0f},
        {1.0f, 1.0f, 0.5f},
    };
    const int rateHz = 22050;
    const double toneHz = 220.0;
    const auto in = sine(toneHz, rateHz, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " pitch " << c.pitch << " volume " << c.volume);
        std::vector<short> out;
        AudioProcessor::changeTempo(in, out, rateHz, c.speed, c.pitch, c.volume);
        // Only speed changes the length: speed 2 halves 22050 samples to 11025, while pitch 1.5
        // keeps all 22050.
        const double expectedLength = in.size() / c.speed;
        EXPECT_NEAR(static_cast<double>(out.size()), expectedLength, expectedLength * 0.03);
        // Only pitch moves the tone: pitch 1.5 turns 220 Hz into 330 Hz, and speed 2 leaves it at
        // 220 Hz.
        EXPECT_NEAR(measuredFrequencyHz(out, rateHz), toneHz * c.pitch, toneHz * c.pitch * 0.03);
        EXPECT_NEAR(rms(out), rms(in) * c.volume, rms(in) * c.volume * 0.1);
    }
}

TEST(AudioProcessor, SameObjectInAndOutGivesSameResult)
{
    const auto in = sine(330.0, 16000, 0.5);
    std::vector<short> separate, inPlace = in;
    AudioProcessor::changeSampleRate(in, separate, 16000, 22050);
    // Passing one vector twice fails if the output is cleared or resized before the input has been
    // fully read.
    AudioProcessor::changeSampleRate(inPlace, inPlace, 16000, 22050);
    EXPECT_EQ(inPlace, separate);

    separate.clear();
    // The call above replaced inPlace with resampled audio, so the original must be restored
    // first.
    inPlace = in;
    AudioProcessor::changeTempo(in, separate, 16000, 1.5f, 1.0f, 0.8f);
    AudioProcessor::changeTempo(inPlace, inPlace, 16000, 1.5f, 1.0f, 0.8f);
    EXPECT_EQ(inPlace, separate);

    std::string bytes = toBytes(in), bytesSeparate;
    // The separate call has to come first, because the in-place call below overwrites the source
    // bytes.
    AudioProcessor::changeTempoS16(bytes, bytesSeparate, 16000, 2.0f, 1.0f, 1.0f);
    AudioProcessor::changeTempoS16(bytes, bytes, 16000, 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(bytes, bytesSeparate);
}

TEST(AudioProcessor, ByteFormsMatchSampleFormsAndIgnoreOddByte)
{
    const auto in = sine(440.0, 22050, 0.5);
    std::vector<short> samplesOut;
    AudioProcessor::changeTempo(in, samplesOut, 22050, 1.4f, 1.0f, 0.7f);
    std::string bytesOut;
    // The extra byte makes the length odd; as half a sample it must be dropped without shifting
    // the others.
    AudioProcessor::changeTempoS16(toBytes(in) + '\x7f', bytesOut, 22050, 1.4f, 1.0f, 0.7f);
    EXPECT_EQ(bytesOut, toBytes(samplesOut));

    AudioProcessor::changeSampleRate(in, samplesOut, 0.5);
    AudioProcessor::changeSampleRateS16(toBytes(in) + '\x01', bytesOut, 0.5);
    EXPECT_EQ(bytesOut, toBytes(samplesOut));
    // Little-endian: negative samples survive the round trip.
    ASSERT_GE(samplesOut.size(), 40u);
    // The tone dips to about -10000, so a minimum below -5000 shows that the compared data really
    // contained negative samples. The size check above keeps min_element from returning end().
    EXPECT_LT(*std::min_element(samplesOut.begin(), samplesOut.end()), -5000);
}
