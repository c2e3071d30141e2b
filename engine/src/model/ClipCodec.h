// Decoding (and, for fixtures and tools, encoding) of the prerecorded clips
// that voice archives carry: ADTS AAC and FLAC, 16-bit mono PCM in and out.
// All functions work on memory only and are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvexengine {

// Decodes a whole ADTS AAC clip to mono (channels are mixed down).
// samples receives exactly the decoded samples; sampleRate the stream's rate.
// A clip that ends before its first whole frame gives no samples and leaves
// sampleRate unchanged. Raises std::runtime_error: "Fill failed" (no data),
// "Unable to set decode parameter", "Decoding failed" (not ADTS, or a frame
// the decoder rejects), "No stream info" (a frame without a usable rate).
void decodeAAC(const void* data, int size, std::vector<int16_t>& samples, int& sampleRate);
void decodeAAC(const std::string& data, std::vector<int16_t>& samples, int& sampleRate);

// Decodes a FLAC clip from memory; channel 0 only, each sample cut to its low
// 16 bits. Never raises: a clip that cannot be decoded to its end leaves
// sampleRate unchanged and samples holding whatever frames were decoded.
void decodeFLAC(const std::string& data, std::vector<int16_t>& samples, int& sampleRate);
void decodeFLAC(const void* data, int size, std::vector<int16_t>& samples, int& sampleRate);

// Mono 16-bit PCM to ADTS AAC. audioObjectType 2 (AAC-LC) is the one the
// encoder offers; vbrMode 1..5 picks a quality instead of the bitrate.
// Raises std::runtime_error naming the step that failed.
std::string encodeAAC(const int16_t* samples, int count, int sampleRate, int bitrate,
                      int audioObjectType, int vbrMode);
std::string encodeAAC(const std::string& samples, int sampleRate, int bitrate, int audioObjectType,
                      int vbrMode);
std::string encodeAAC(const std::vector<int16_t>& samples, int sampleRate, int bitrate,
                      int audioObjectType, int vbrMode);

// Mono 16-bit PCM to FLAC bytes (verification on). Raises std::runtime_error.
std::string encodeFLAC(const int16_t* samples, int count, int sampleRate, int compressionLevel);
std::string encodeFLAC(const std::string& samples, int sampleRate, int compressionLevel);
std::string encodeFLAC(const std::vector<int16_t>& samples, int sampleRate, int compressionLevel);

}  // namespace talvexengine
