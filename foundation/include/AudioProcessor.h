// Sample-rate, speed, pitch and volume changes of 16-bit mono PCM.
//
// Every boundary between subsystems carries 22050 Hz audio while each voice
// family produces its own rate and speed; these functions close that gap.
// Resampling uses libsamplerate (medium-quality sinc), speed/pitch/volume use
// sonic. All functions are stateless and thread-safe: each call owns its own
// converter or stream. `in` and `out` may be the same object (the whole input
// is consumed before `out` is written).
#pragma once

#include <string>
#include <vector>

class AudioProcessor {
public:
    // ratio = output rate / input rate (2.0 doubles the sample count).
    // Empty input clears out; ratio 1.0 (or NaN) copies. A ratio the
    // converter refuses (<= 0, outside 1/256..256, infinite) throws
    // std::runtime_error and leaves out untouched.
    static void changeSampleRate(const std::vector<short>& in, std::vector<short>& out, double ratio);
    static void changeSampleRate(const std::vector<short>& in, std::vector<short>& out, int fromRate, int toRate);

    // speed > 1 shortens, pitch > 1 raises, volume scales amplitude; 1.0 keeps.
    // When the stream yields no samples at all, out is left as it was.
    // Throws std::runtime_error (out untouched) when the stream cannot be
    // made (bad rate, input longer than the stream's int count) and for a
    // speed or pitch that is not a positive finite number or a volume that is
    // not finite.
    static void changeTempo(const std::vector<short>& in, std::vector<short>& out, int sampleRate,
                            float speed, float pitch, float volume);

    // Byte-string forms: samples as 16-bit little-endian pairs, no header;
    // an odd final byte is ignored. Empty input gives empty out.
    static void changeTempoS16(const std::string& in, std::string& out, int sampleRate,
                               float speed, float pitch, float volume);
    static void changeSampleRateS16(const std::string& in, std::string& out, double ratio);
};
