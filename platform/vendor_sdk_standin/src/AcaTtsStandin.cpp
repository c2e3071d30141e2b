// Stand-in for the vendor voice SDK (not the vendor's code): the entry points
// vendorhost binds by name, with scripted outcomes for tests.
//
// Script, read from the environment when the call happens:
//   TALVEX_SDK_STANDIN_INIT=fail        BabTTS_Init answers false
//   TALVEX_SDK_STANDIN_CREATE=fail      BabTTS_Create answers 0
//   TALVEX_SDK_STANDIN_VOICES=a,b       voices BabTTS_Open knows (default "Veska2")
//   TALVEX_SDK_STANDIN_REFUSE=list      any of waveformat,speed,text: that call fails
//   TALVEX_SDK_STANDIN_SAMPLES=N        samples a text yields (default 64 per text byte)
//   TALVEX_SDK_STANDIN_READ_ERRORS=K    the first K reads fail; "always": every read fails
// The audio is a sawtooth whose sample k is standinSample(k) below, so a reader
// can check that every buffer arrived, in order.
//
// A voice that the script does not name is looked up in the voice-token store
// (platform/voice_tokens): a token of that name whose Engine is "espeak-ng"
// makes a voice that speaks, through espeak-ng, as sysvoicehost's outside
// voices do. The demo folder's vendor voice is one.
#include "SpeechClient.h"
#include "VoiceTokenStore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#define ACATTS_API extern "C" __attribute__((visibility("default")))

namespace {

// Result codes of this stand-in (0 success, 3 end of data as the SDK defines).
constexpr int kOk = 0;
constexpr int kNoMoreData = 3;
constexpr int kReadError = 4;
constexpr int kSettingRefused = 5;
constexpr int kBadArgument = 6;
constexpr int kUnknownVoice = 7;
constexpr int kTextRefused = 9;

constexpr int kParamSpeed = 3;
constexpr int kParamWaveFormat = 4;

struct Engine {
    bool open = false;
    uint64_t samplesLeft = 0;
    uint64_t nextSample = 0;
    int64_t readErrorsLeft = 0;  // -1: every read fails
    std::string tokenName;        // set for a voice spoken by espeak-ng
    std::vector<int16_t> speech;  // its audio for the inserted text
};

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool listHas(const std::string& list, const std::string& item)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, item) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int16_t standinSample(uint64_t k)
{
    return static_cast<int16_t>(static_cast<int>(k % 2000) * 10 - 10000);
}

// A token of the voice-token store that espeak-ng speaks, or false.
bool isSpeakingToken(const std::string& name)
{
    try {
        const auto token = voicetokens::VoiceTokenStore().find(name);
        return token && token->attribute(voicetokens::kAttrEngine) == voicetokens::kEngineEspeak;
    } catch (const std::exception&) {
        return false;
    }
}

std::u16string utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len > 0 && i + len <= text.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

// The token's speech for the text, 22050 Hz 16-bit mono; false on failure.
bool speakWithToken(const std::string& tokenName, const std::string& text, std::vector<int16_t>& samples)
{
    using namespace speechclient;
    static bool initialised = initialize() == kOk;
    if (!initialised)
        return false;
    std::unique_ptr<SpVoice> voice;
    SpObjectToken token;
    if (SpVoice::create(&voice) != kOk ||
        token.setId(utf8ToUtf16(std::string(voicetokens::kVoiceTokenPrefix) + tokenName), false) != kOk ||
        voice->setVoice(token) != kOk)
        return false;
    auto memory = std::make_shared<MemoryStream>();
    auto stream = std::make_shared<SpStream>();
    if (stream->setBaseStream(memory, WaveFormat()) != kOk || voice->setOutput(stream, false) != kOk ||
        voice->speak(utf8ToUtf16(text), 0) != kOk)
        return false;
    uint64_t bytes = 0;
    if (memory->seek(0, 0, nullptr) != kOk || memory->stat(&bytes) != kOk)
        return false;
    samples.assign(static_cast<size_t>(bytes / 2), 0);
    size_t got = 0;
    return memory->read(samples.data(), samples.size() * 2, &got) == kOk && got == samples.size() * 2;
}

}  // namespace

ACATTS_API int BabTTS_Init(void)
{
    return env("TALVEX_SDK_STANDIN_INIT") == "fail" ? 0 : 1;
}

ACATTS_API void* BabTTS_Create(void)
{
    if (env("TALVEX_SDK_STANDIN_CREATE") == "fail")
        return nullptr;
    return new (std::nothrow) Engine();
}

ACATTS_API int BabTTS_Open(void* handle, const char* voiceName, uint32_t /*flags*/)
{
    if (!handle || !voiceName)
        return kBadArgument;
    std::string voices = env("TALVEX_SDK_STANDIN_VOICES");
    if (voices.empty())
        voices = "Veska2";
    auto* engine = static_cast<Engine*>(handle);
    engine->tokenName.clear();
    if (!listHas(voices, voiceName)) {
        if (!isSpeakingToken(voiceName))
            return kUnknownVoice;
        engine->tokenName = voiceName;
    }
    engine->open = true;
    return kOk;
}

ACATTS_API int BabTTS_SetSettings(void* handle, int param, intptr_t /*value*/)
{
    if (!handle)
        return kBadArgument;
    const std::string refuse = env("TALVEX_SDK_STANDIN_REFUSE");
    if ((param == kParamWaveFormat && listHas(refuse, "waveformat")) || (param == kParamSpeed && listHas(refuse, "speed")))
        return kSettingRefused;
    return kOk;
}

ACATTS_API int BabTTS_InsertText(void* handle, const char* text, uint32_t /*flags*/)
{
    if (!handle || !text || !static_cast<Engine*>(handle)->open)
        return kBadArgument;
    if (listHas(env("TALVEX_SDK_STANDIN_REFUSE"), "text"))
        return kTextRefused;
    auto* engine = static_cast<Engine*>(handle);
    if (!engine->tokenName.empty()) {
        engine->speech.clear();
        if (!speakWithToken(engine->tokenName, text, engine->speech))
            return kTextRefused;
        engine->samplesLeft = engine->speech.size();
        engine->nextSample = 0;
        engine->readErrorsLeft = 0;
        return kOk;
    }
    const std::string samples = env("TALVEX_SDK_STANDIN_SAMPLES");
    engine->samplesLeft = samples.empty() ? 64u * std::strlen(text) : std::strtoull(samples.c_str(), nullptr, 10);
    engine->nextSample = 0;
    const std::string errors = env("TALVEX_SDK_STANDIN_READ_ERRORS");
    engine->readErrorsLeft = errors == "always" ? -1 : std::strtoll(errors.c_str(), nullptr, 10);
    return kOk;
}

ACATTS_API int BabTTS_ReadBuffer(void* handle, void* buffer, uint32_t capacitySamples, uint32_t* count)
{
    if (!handle || !buffer || !count)
        return kBadArgument;
    auto* engine = static_cast<Engine*>(handle);
    *count = 0;
    if (engine->readErrorsLeft != 0) {
        if (engine->readErrorsLeft > 0)
            --engine->readErrorsLeft;
        return kReadError;
    }
    if (engine->samplesLeft == 0)
        return kNoMoreData;
    const uint32_t n = static_cast<uint32_t>(engine->samplesLeft < capacitySamples ? engine->samplesLeft : capacitySamples);
    auto* out = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = engine->tokenName.empty() ? standinSample(engine->nextSample) : engine->speech[engine->nextSample];
        ++engine->nextSample;
    }
    engine->samplesLeft -= n;
    *count = n;
    return kOk;
}

ACATTS_API void BabTTS_Close(void* handle)
{
    delete static_cast<Engine*>(handle);
}
