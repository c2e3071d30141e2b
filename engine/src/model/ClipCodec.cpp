/*
 * Converts clips between 16-bit mono samples and AAC in ADTS framing or FLAC. AAC goes through
 * libavcodec, which is opened at run time on first use, so each public AAC function checks
 * avLibraries() before it touches av() or a smart pointer built on it. Decoding runs from parser
 * to decoder to appendMono; encoding cuts the samples into frames and puts a header before each
 * packet. FLAC uses libFLAC's callbacks, with a state struct or string on the caller's stack as
 * the client. Failures differ: AAC decoding and both encoders throw, while FLAC decoding returns
 * what it got.
 */
#include "ClipCodec.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace talvexengine {

namespace {

// ---- AAC -------------------------------------------------------------------

// The codec libraries are loaded on the first clip that needs them, not when
// the engine starts: most voices carry no AAC clip, and linking them would
// make every worker load the whole codec stack. The libraries are the ones
// whose headers we were built with (same major versions).
#define TALVEX_AV_FUNCTIONS(X)                                                                      \
  X(avcodec, avcodec_find_decoder) X(avcodec, avcodec_find_encoder) X(avcodec, avcodec_alloc_context3) \
  X(avcodec, avcodec_free_context) X(avcodec, avcodec_open2) X(avcodec, avcodec_send_packet)         \
  X(avcodec, avcodec_receive_frame) X(avcodec, avcodec_send_frame) X(avcodec, avcodec_receive_packet) \
  X(avcodec, av_parser_init) X(avcodec, av_parser_parse2) X(avcodec, av_parser_close)                \
  X(avcodec, av_packet_alloc) X(avcodec, av_packet_free) X(avcodec, av_packet_unref)                 \
  X(avutil, av_frame_alloc) X(avutil, av_frame_free) X(avutil, av_frame_unref)                       \
  X(avutil, av_frame_get_buffer) X(avutil, av_sample_fmt_is_planar) X(avutil, av_channel_layout_default)

// Holds one typed pointer per entry of the function list. decltype does not evaluate its operand,
// so naming a function here creates no link-time need for the library. A function used through
// av() must be in the list first.
struct AvLibraries {
#define TALVEX_AV_POINTER(lib, name) decltype(&::name) name = nullptr;
  TALVEX_AV_FUNCTIONS(TALVEX_AV_POINTER)
#undef TALVEX_AV_POINTER
  bool loaded = false;
};

// Two steps are needed: the outer macro expands the version macro to its number, and the inner one
// turns that number into text. With one step the library name would contain the macro's own name.
#define TALVEX_AV_STR2(x) #x
#define TALVEX_AV_STR(x) TALVEX_AV_STR2(x)

// The loaded libraries, or nullptr when they are not there (the callers then
// fail as they would without a decoder). Loaded once; never unloaded.
const AvLibraries* avLibraries() {
  // Both are static, so the table outlives each caller and threads that arrive together wait for a
  // single load.
  static AvLibraries libraries;
  static std::once_flag once;
  std::call_once(once, [] {
    // libavcodec itself depends on libavutil. RTLD_NOW resolves symbols at once, so an unusable
    // library fails here and not in the middle of a clip.
    void* avutil = ::dlopen("libavutil.so." TALVEX_AV_STR(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    void* avcodec = ::dlopen("libavcodec.so." TALVEX_AV_STR(LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
    // loaded stays false, and the once flag still counts as done, so a later call gets nullptr
    // without another try.
    if (!avutil || !avcodec) return;
    bool complete = true;
// The first list argument names the local handle above, so avutil and avcodec must keep those
// variable names.
#define TALVEX_AV_BIND(lib, name)                                                       \
  libraries.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));            \
  complete = complete && libraries.name != nullptr;
    // One missing function makes the whole table unusable; callers never get a partly filled one.
    TALVEX_AV_FUNCTIONS(TALVEX_AV_BIND)
#undef TALVEX_AV_BIND
    libraries.loaded = complete;
  });
  return libraries.loaded ? &libraries : nullptr;
}

// Only reached once avLibraries() answered.
const AvLibraries& av() { return *avLibraries(); }

// unique_ptr does not call its deleter on null, so av() is reached here only when a context was
// made, which means that the libraries are loaded. The free function wants the address of a
// pointer and nulls it; here that is the local copy.
struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct ParserDeleter {
  void operator()(AVCodecParserContext* p) const { av().av_parser_close(p); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// Full scale is not symmetric: -1.0 gives -32768, but 1.0 would give 32768 and is held at 32767.
int16_t floatToS16(float v) {
  float scaled = v * 32768.0f;
  // NaN has to go before the clamp, which would let it through to lrint, where the result is
  // unspecified.
  if (!(scaled == scaled)) return 0;  // NaN
  scaled = std::clamp(scaled, -32768.0f, 32767.0f);
  return static_cast<int16_t>(std::lrint(scaled));
}

// Mixes one decoded frame down to mono 16-bit and appends it.
void appendMono(const AVFrame* frame, std::vector<int16_t>& samples) {
  // At least 1, because the sum is divided by this number.
  const int channels = std::max(1, frame->ch_layout.nb_channels);
  const int n = frame->nb_samples;
  const auto fmt = static_cast<AVSampleFormat>(frame->format);
  // Planar audio has one plane per channel; interleaved audio has all channels in plane 0.
  const bool planar = av().av_sample_fmt_is_planar(fmt);
  samples.reserve(samples.size() + static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) {
      const uint8_t* plane = frame->extended_data[planar ? c : 0];
      // In interleaved stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
      const int index = planar ? i : i * channels + c;
      switch (fmt) {
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
          sum += reinterpret_cast<const float*>(plane)[index];
          break;
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
          sum += reinterpret_cast<const int16_t*>(plane)[index] / 32768.0f;
          break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
          // Divides in double, since a float cannot hold all 32-bit values exactly.
          sum += static_cast<float>(reinterpret_cast<const int32_t*>(plane)[index] / 2147483648.0);
          break;
        default:
          // A sample format that is not handled stops the whole decode instead of adding noise.
          throw std::runtime_error("Decoding failed");
      }
    }
    // Averages the channels, so a loud stereo clip does not overflow: 0.75 and 0.25 give 0.5.
    samples.push_back(floatToS16(sum / static_cast<float>(channels)));
  }
}

// Takes out each frame that the decoder has ready; one packet may yield none or several. It runs
// after each packet and once more after the flush.
void drainFrames(AVCodecContext* ctx, AVFrame* frame, std::vector<int16_t>& out, int& sampleRate) {
  for (;;) {
    int rc = av().avcodec_receive_frame(ctx, frame);
    // EAGAIN means that the decoder wants more input, EOF that it has been flushed and is empty.
    // Both are normal ends.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    if (rc < 0) throw std::runtime_error("Decoding failed");
    if (frame->sample_rate <= 0) throw std::runtime_error("No stream info");
    // The last frame decides the rate that the caller sees.
    sampleRate = frame->sample_rate;
    appendMono(frame, out);
    av().av_frame_unref(frame);
  }
}

// ---- FLAC ------------------------------------------------------------------

struct FlacDecodeState {
  // Client data of the decoder callbacks. data and samples are borrowed, so both must outlive the
  // decoder; position never passes size.
  const uint8_t* data;
  size_t position;
  size_t size;
  FLAC__StreamMetadata_StreamInfo streamInfo;
  bool haveStreamInfo;
  std::vector<int16_t>* samples;
};

// Hands out the clip in pieces no larger than libFLAC asks for. Reporting zero bytes together with
// the end status is what ends the decode.
FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                       void* client) {
  auto* s = static_cast<FlacDecodeState*>(client);
  size_t n = std::min(*bytes, s->size - s->position);
  if (n > 0) {
    std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }
  *bytes = 0;
  return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// Takes the first channel and the low 16 bits of each value, with no mixing or scaling. This is
// exact for 16-bit mono, which is what encodeFLAC writes.
FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client) {
  auto* s = static_cast<FlacDecodeState*>(client);
  const unsigned n = frame->header.blocksize;
  for (unsigned i = 0; i < n; ++i)
    s->samples->push_back(static_cast<int16_t>(static_cast<uint16_t>(buffer[0][i] & 0xFFFF)));
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client) {
  auto* s = static_cast<FlacDecodeState*>(client);
  // data is a union, so stream_info may be read only for this block type.
  if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO) {
    s->streamInfo = metadata->data.stream_info;
    s->haveStreamInfo = true;
  }
}

// libFLAC refuses to start without an error callback. This one drops the report, and the decoder
// goes on to look for the next frame.
void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// Appends in the order of the calls, which is enough because no seek callback is given and the
// encoder cannot go back.
FLAC__StreamEncoderWriteStatus flacEncoderWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                size_t bytes, uint32_t, uint32_t, void* client) {
  static_cast<std::string*>(client)->append(reinterpret_cast<const char*>(buffer), bytes);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Reads little-endian pairs whatever the byte order of the machine: bytes 0x34 0x12 give 0x1234.
// An odd last byte is dropped, so 5 bytes give 2 samples.
std::vector<int16_t> bytesToSamples(const std::string& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    // Going through uint8_t prevents sign extension, which would let a low byte of 0x80 or more
    // spoil the high byte.
    auto lo = static_cast<uint8_t>(bytes[2 * i]);
    auto hi = static_cast<uint8_t>(bytes[2 * i + 1]);
    out[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  }
  return out;
}

// The position in this table is the rate index written into the ADTS header, so the order must not
// change: 22050 is index 7.
const int kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                          22050, 16000, 12000, 11025, 8000,  7350};

// The 7-byte ADTS header (no CRC) in front of one raw AAC frame.
void appendAdtsFrame(std::string& out, const uint8_t* frame, int frameSize, int profile, int rateIndex,
                     int channels) {
  // The length counts the header as well. It is a 13-bit field, so a frame with its header can be
  // at most 8191 bytes.
  const int length = frameSize + 7;
  uint8_t h[7];
  h[0] = 0xFF;
  h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
  // The profile is the audio object type minus one. Profile 1, rate index 7 and one channel give
  // 0x40 | 0x1C | 0 = 0x5C.
  h[2] = static_cast<uint8_t>((profile << 6) | (rateIndex << 2) | ((channels >> 2) & 1));
  // The length is spread over three bytes as 2, 8 and 3 bits. For a 200-byte frame it is 207: 0
  // here, 25 in h[4] and 7 in the top bits of h[5].
  h[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((length >> 11) & 3));
  h[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
  // The low five bits here and the top six of h[6] are all ones, which marks a variable bitrate.
  // The last two bits of h[6] are zero: one AAC frame per header.
  h[5] = static_cast<uint8_t>(((length & 7) << 5) | 0x1F);
  h[6] = 0xFC;
  out.append(reinterpret_cast<const char*>(h), 7);
  out.append(reinterpret_cast<const char*>(frame), static_cast<size_t>(frameSize));
}

}  // namespace

// Works on local copies and hands them over at the end, so samples and sampleRate are untouched
// when this throws.
void decodeAAC(const void* data, int size, std::vector<int16_t>& samples, int& sampleRate) {
  // An empty clip may come with a null pointer; it ends as no samples below.
  if (size < 0 || (size > 0 && data == nullptr)) throw std::runtime_error("Fill failed");
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Every ADTS stream starts with the 12-bit sync word; anything else is not
  // a clip this decoder can read.
  if ((size >= 1 && bytes[0] != 0xFF) || (size >= 2 && (bytes[1] & 0xF0) != 0xF0))
    throw std::runtime_error("Decoding failed");
  if (size < 7) {
    // Not even one frame header: the input is used up before a frame.
    samples.clear();
    return;
  }

  // Must come before the first av() call, which dereferences the table without a check.
  if (!avLibraries()) throw std::runtime_error("Unable to set decode parameter");
  const AVCodec* codec = av().avcodec_find_decoder(AV_CODEC_ID_AAC);
  if (!codec) throw std::runtime_error("Unable to set decode parameter");
  ParserPtr parser(av().av_parser_init(codec->id));
  CodecContextPtr ctx(av().avcodec_alloc_context3(codec));
  PacketPtr packet(av().av_packet_alloc());
  FramePtr frame(av().av_frame_alloc());
  // One test covers all four; the smart pointers free those that were made when this throws.
  if (!parser || !ctx || !packet || !frame) throw std::runtime_error("Unable to set decode parameter");
  if (av().avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("Unable to set decode parameter");

  // The parser may read a few bytes past the end of its input: give it a
  // padded copy of the whole clip, so clips of any length decode whole.
  std::vector<uint8_t> padded(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(padded.data(), bytes, static_cast<size_t>(size));

  std::vector<int16_t> out;
  // A first estimate of 7.5 samples per input byte avoids regrowing for
  // typical speech bitrates.
  out.reserve(static_cast<size_t>(size) * 15 / 2);
  int rate = 0;
  const uint8_t* in = padded.data();
  int left = size;
  bool flushed = false;
  while (!flushed) {
    uint8_t* frameData = nullptr;
    int frameSize = 0;
    // The parser cuts the bytes into whole frames and may take only part of the input. Passing
    // null with size 0 at the end makes it hand over a frame it was still holding.
    int used = av().av_parser_parse2(parser.get(), ctx.get(), &frameData, &frameSize, left > 0 ? in : nullptr,
                                left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (used < 0) throw std::runtime_error("Decoding failed");
    in += used;
    left -= used;
    if (frameSize > 0) {
      // The packet only borrows these bytes, which stay valid until the next parser call. They
      // belong to padded or to the parser, so freeing the packet does not free them.
      packet->data = frameData;
      packet->size = frameSize;
      if (av().avcodec_send_packet(ctx.get(), packet.get()) < 0) throw std::runtime_error("Decoding failed");
      // Emptying the decoder after each packet means that it has room for the next one and does
      // not refuse it.
      drainFrames(ctx.get(), frame.get(), out, rate);
    } else if (left <= 0) {
      // Input used up and the parser has nothing more: flush the decoder.
      av().avcodec_send_packet(ctx.get(), nullptr);
      // The null packet releases frames that the decoder held back; without this the end of the
      // clip would be lost.
      drainFrames(ctx.get(), frame.get(), out, rate);
      flushed = true;
    }
  }
  // No whole frame in the input (a clip cut short inside its first frame):
  // the input was used up before a frame, which gives no samples and leaves
  // sampleRate alone; the caller then synthesises instead.
  samples = std::move(out);
  // The rate is still 0 when no frame was decoded.
  if (rate > 0) sampleRate = rate;
}

void decodeAAC(const std::string& data, std::vector<int16_t>& samples, int& sampleRate) {
  // Checked before the cast, as a larger size would not fit into an int.
  if (data.size() > static_cast<size_t>(INT32_MAX)) throw std::runtime_error("Fill failed");
  decodeAAC(data.data(), static_cast<int>(data.size()), samples, sampleRate);
}

// Does not throw on bad data: samples keeps what was decoded up to the failure. sampleRate is set
// only when decoding ran to the end and a stream info block was seen, so callers should give it a
// value first.
void decodeFLAC(const std::string& data, std::vector<int16_t>& samples, int& sampleRate) {
  samples.clear();
  FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
  if (!decoder) return;
  // Points into data without copying and lives on this stack frame, which lasts until the decoder
  // is deleted below.
  FlacDecodeState state{reinterpret_cast<const uint8_t*>(data.data()), 0, data.size(), {}, false, &samples};
  // The four null callbacks are for seeking, position, length and end of file; reading straight
  // through needs none of them. Decoding starts only if the init succeeded.
  if (FLAC__stream_decoder_init_stream(decoder, flacRead, nullptr, nullptr, nullptr, nullptr, flacWrite,
                                       flacMetadata, flacError,
                                       &state) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
      FLAC__stream_decoder_process_until_end_of_stream(decoder) && state.haveStreamInfo) {
    sampleRate = static_cast<int>(state.streamInfo.sample_rate);
  }
  FLAC__stream_decoder_delete(decoder);
}

// Null, zero and negative sizes give an empty result here, whereas decodeAAC throws for a negative
// size. Otherwise the bytes are copied into a string for the call.
void decodeFLAC(const void* data, int size, std::vector<int16_t>& samples, int& sampleRate) {
  if (size <= 0 || data == nullptr) {
    samples.clear();
    return;
  }
  decodeFLAC(std::string(static_cast<const char*>(data), static_cast<size_t>(size)), samples, sampleRate);
}

// Returns a run of ADTS frames that decodeAAC can read back. A vbrMode of 1 to 5 selects quality
// and leaves bitrate unused; 0 selects the bitrate, which must then be positive.
std::string encodeAAC(const int16_t* samples, int count, int sampleRate, int bitrate, int audioObjectType,
                      int vbrMode) {
  if (!avLibraries()) throw std::runtime_error("Unable to open encoder\n");
  const AVCodec* codec = av().avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) throw std::runtime_error("Unable to open encoder\n");
  CodecContextPtr ctx(av().avcodec_alloc_context3(codec));
  if (!ctx) throw std::runtime_error("Unable to open encoder\n");
  // Type 2 is AAC-LC, the one that the fixed profile below and in the frame headers describes.
  if (audioObjectType != 2) throw std::runtime_error("Unable to set the AOT");
  ctx->profile = FF_PROFILE_AAC_LOW;
  // A rate outside the table keeps -1 and is refused, because the header could not express it.
  int rateIndex = -1;
  for (int i = 0; i < 13; ++i)
    if (kAdtsRates[i] == sampleRate) rateIndex = i;
  if (rateIndex < 0) throw std::runtime_error("Unable to set the AOT");
  ctx->sample_rate = sampleRate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av().av_channel_layout_default(&ctx->ch_layout, 1);
  if (vbrMode != 0) {
    if (vbrMode < 1 || vbrMode > 5) throw std::runtime_error("Unable to set the VBR bitrate mode");
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // Quality is given in the library's lambda units, 118 per step, so mode 3 becomes 354.
    ctx->global_quality = vbrMode * FF_QP2LAMBDA;
  } else {
    if (bitrate <= 0) throw std::runtime_error("Unable to set the bitrate");
    ctx->bit_rate = bitrate;
  }
  // Opening reads the settings made above and fills in frame_size, so it has to stand between the
  // two.
  if (av().avcodec_open2(ctx.get(), codec, nullptr) < 0) throw std::runtime_error("Unable to initialize the encoder");
  const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;

  PacketPtr packet(av().av_packet_alloc());
  FramePtr frame(av().av_frame_alloc());
  if (!packet || !frame) throw std::runtime_error("Unable to get the encoder info");
  std::string out;
  // Collects the packets that are ready and frames each one. The encoder may hold input back, so a
  // call can add nothing.
  auto drain = [&]() {
    for (;;) {
      int rc = av().avcodec_receive_packet(ctx.get(), packet.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) throw std::runtime_error("Encoding failed");
      appendAdtsFrame(out, packet->data, packet->size, 1, rateIndex, 1);
      av().av_packet_unref(packet.get());
    }
  };
  // With 1024 samples per frame, 2500 samples go in as 1024, 1024 and 452; just the last frame may
  // be short. With a count of 0 the loop is skipped.
  for (int pos = 0; pos < count; pos += frameSize) {
    const int n = std::min(frameSize, count - pos);
    // These fields are set anew in each round because av_frame_unref clears them, and
    // av_frame_get_buffer needs them to work out the buffer size.
    frame->nb_samples = n;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    av().av_channel_layout_default(&frame->ch_layout, 1);
    if (av().av_frame_get_buffer(frame.get(), 0) < 0) throw std::runtime_error("Encoding failed");
    auto* dst = reinterpret_cast<float*>(frame->data[0]);
    for (int i = 0; i < n; ++i) dst[i] = samples[pos + i] / 32768.0f;
    frame->pts = pos;
    if (av().avcodec_send_frame(ctx.get(), frame.get()) < 0) throw std::runtime_error("Encoding failed");
    av().av_frame_unref(frame.get());
    drain();
  }
  // A null frame marks the end of input. The drain after it fetches the packets still inside the
  // encoder, without which the clip would lose its end.
  av().avcodec_send_frame(ctx.get(), nullptr);
  drain();
  return out;
}

// Takes the samples as raw little-endian bytes, two per sample.
std::string encodeAAC(const std::string& samples, int sampleRate, int bitrate, int audioObjectType, int vbrMode) {
  auto v = bytesToSamples(samples);
  return encodeAAC(v.data(), static_cast<int>(v.size()), sampleRate, bitrate, audioObjectType, vbrMode);
}

std::string encodeAAC(const std::vector<int16_t>& samples, int sampleRate, int bitrate, int audioObjectType,
                      int vbrMode) {
  return encodeAAC(samples.data(), static_cast<int>(samples.size()), sampleRate, bitrate, audioObjectType,
                   vbrMode);
}

// Compresses without loss to 16-bit mono FLAC held in memory. The encoder is a raw pointer, so
// each way out after its creation has to delete it.
std::string encodeFLAC(const int16_t* samples, int count, int sampleRate, int compressionLevel) {
  FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
  if (!encoder) throw std::runtime_error("Unable to open encoder");
  std::string out;
  // The chain stops at the first setting that is refused. With verify on, the encoder decodes its
  // own output and fails on a difference. The sample estimate goes into the header and stays
  // there, as the encoder cannot seek back to correct it.
  bool ok = FLAC__stream_encoder_set_verify(encoder, true) &&
            FLAC__stream_encoder_set_compression_level(encoder, static_cast<unsigned>(compressionLevel)) &&
            FLAC__stream_encoder_set_channels(encoder, 1) &&
            FLAC__stream_encoder_set_bits_per_sample(encoder, 16) &&
            FLAC__stream_encoder_set_sample_rate(encoder, static_cast<unsigned>(sampleRate)) &&
            FLAC__stream_encoder_set_total_samples_estimate(encoder, static_cast<FLAC__uint64>(std::max(0, count)));
  if (!ok || FLAC__stream_encoder_init_stream(encoder, flacEncoderWrite, nullptr, nullptr, nullptr, &out) !=
                 FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    FLAC__stream_encoder_delete(encoder);
    throw std::runtime_error("Unable to initialize the encoder");
  }
  std::vector<FLAC__int32> block;
  const int kBlock = 4096;
  for (int pos = 0; pos < count && ok; pos += kBlock) {
    const int n = std::min(kBlock, count - pos);
    // Widens each sample to 32 bits, the input type of libFLAC, one block at a time instead of
    // copying the whole clip.
    block.assign(samples + pos, samples + pos + n);
    const FLAC__int32* channels[1] = {block.data()};
    ok = FLAC__stream_encoder_process(encoder, channels, static_cast<unsigned>(n));
  }
  // finish stands first so that it runs even after a failed block. It writes out the samples still
  // buffered, so the string is complete only after this call.
  ok = FLAC__stream_encoder_finish(encoder) && ok;
  FLAC__stream_encoder_delete(encoder);
  if (!ok) throw std::runtime_error("Encoding failed");
  return out;
}

// Takes raw little-endian bytes, as the matching encodeAAC overload does.
std::string encodeFLAC(const std::string& samples, int sampleRate, int compressionLevel) {
  auto v = bytesToSamples(samples);
  return encodeFLAC(v.data(), static_cast<int>(v.size()), sampleRate, compressionLevel);
}

std::string encodeFLAC(const std::vector<int16_t>& samples, int sampleRate, int compressionLevel) {
  return encodeFLAC(samples.data(), static_cast<int>(samples.size()), sampleRate, compressionLevel);
}

}  // namespace talvexengine
