// Speech client stand-in: tokens from the VoiceTokenStore, speech from espeak-ng.
#include "SpeechClient.h"

#include "espeak_input.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace speechclient {
namespace {

constexpr int kOutputRateHz = 22050;

bool g_initialised = false;
bool g_espeakReady = false;

// espeak-ng's synchronous mode delivers audio through one process-wide
// callback; it points at the sink of the speak() call in progress.
std::vector<int16_t>* g_sink = nullptr;

int collectSamples(short* wav, int count, espeak_EVENT*)
{
    if (wav && count > 0 && g_sink)
        g_sink->insert(g_sink->end(), wav, wav + count);
    return 0;  // go on
}

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    const size_t length = text.size();
    for (size_t i = 0; i < length;) {
        UChar32 cp;
        U16_NEXT(text, i, length, cp);  // a lone surrogate comes back as itself
        if (U_IS_SURROGATE(cp))
            cp = 0xFFFD;
        char bytes[U8_MAX_LENGTH];
        int32_t n = 0;
        U8_APPEND_UNSAFE(bytes, n, cp);
        out.append(bytes, static_cast<size_t>(n));
    }
    return out;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The speech API's markup to what espeak-ng's SSML mode obeys: a silence
// element becomes a break of the same length; every other element is dropped
// with its content kept (espeak-ng would otherwise read some of them, e.g.
// <voice>, as SSML of its own with another meaning). Entities pass unchanged.
std::string speechMarkupToSsml(const std::string& text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const size_t close = text.find('>', i);
        if (close == std::string::npos) {
            out += "&lt;";  // a lone '<' is text
            ++i;
            continue;
        }
        const std::string tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        size_t nameEnd = 0;
        while (nameEnd < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[nameEnd])) || tag[nameEnd] == '_'))
            ++nameEnd;
        if (lower(tag.substr(0, nameEnd)) != "silence")
            continue;
        const std::string attrs = lower(tag.substr(nameEnd));
        const size_t msec = attrs.find("msec");
        if (msec == std::string::npos)
            continue;
        size_t d = attrs.find_first_of("0123456789", msec);
        std::string digits;
        while (d < attrs.size() && std::isdigit(static_cast<unsigned char>(attrs[d])) && digits.size() < 6)
            digits += attrs[d++];
        if (!digits.empty())
            out += "<break time=\"" + digits + "ms\"/>";
    }
    return out;
}

// The folder that holds "espeak-ng-data" (what espeak-ng wants), from the
// setting, which may name either of the two.
std::string espeakDataParent()
{
    std::string dataDir = espeakDataDir();
    const std::string leaf = "espeak-ng-data";
    while (!dataDir.empty() && dataDir.back() == '/')
        dataDir.pop_back();
    if (dataDir.size() >= leaf.size() && dataDir.compare(dataDir.size() - leaf.size(), leaf.size(), leaf) == 0)
        dataDir.erase(dataDir.size() - leaf.size());
    return dataDir;
}

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The file of a voice named like its file ("en-us" for lang/gmw/en-US, "he"),
// ASCII case ignored, in espeak-ng's lang/ folder or one folder below it; or
// an identifier below lang/ ("gmw/en-US"). Empty when there is none.
std::string findVoiceFile(const std::string& voice)
{
    std::string parent = espeakDataParent();
    const std::string lang = (parent.empty() ? std::string(".") : parent) + "/espeak-ng-data/lang";
    const size_t slash = voice.find('/');
    if (slash != std::string::npos) {
        const std::string group = voice.substr(0, slash);
        const std::string file = voice.substr(slash + 1);
        if (!isPlainName(group) || !isPlainName(file))
            return {};
        const std::string path = lang + "/" + group + "/" + file;
        return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
    }
    if (!isPlainName(voice))
        return {};
    DIR* top = ::opendir(lang.c_str());
    if (!top)
        return {};
    std::string found;
    std::vector<std::string> groups;
    while (const dirent* e = ::readdir(top)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (e->d_type == DT_DIR) {
            groups.push_back(name);
        } else if (found.empty() && ::strcasecmp(name.c_str(), voice.c_str()) == 0) {
            found = lang + "/" + name;
        }
    }
    ::closedir(top);
    for (size_t g = 0; found.empty() && g < groups.size(); ++g) {
        const std::string folder = lang + "/" + groups[g];
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_type != DT_DIR && ::strcasecmp(e->d_name, voice.c_str()) == 0) {
                found = folder + "/" + e->d_name;
                break;
            }
        }
        ::closedir(dir);
    }
    return found;
}

// Selects the voice without espeak-ng's look-up by name, which reads every
// voice file it has (most of a helper run's start-up). espeak-ng 1.51 lowers
// the case of the file name it is given, and many voice files have capitals
// ("en-US"), so the file is handed over through its open descriptor's name.
// Falls back to the look-up by name when the file cannot be found or loaded.
espeak_ERROR selectVoice(const std::string& voice)
{
    const std::string file = findVoiceFile(voice);
    if (!file.empty()) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
            const espeak_ng_STATUS status = espeak_ng_SetVoiceByFile(byDescriptor.c_str());
            ::close(fd);
            if (status == ENS_OK)
                return EE_OK;
        }
    }
    return espeak_SetVoiceByName(voice.c_str());
}

Result ensureEspeak()
{
    if (g_espeakReady)
        return kOk;
    const std::string dataDir = espeakDataParent();
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, dataDir.empty() ? nullptr : dataDir.c_str(),
                                       espeakINITIALIZE_DONT_EXIT);
    if (rate != kOutputRateHz)
        return rate <= 0 ? kEngineError : kUnsupported;
    espeak_SetSynthCallback(collectSamples);
    g_espeakReady = true;
    return kOk;
}

}  // namespace

Result initialize()
{
    if (g_initialised)
        return kFail;
    g_initialised = true;
    return kOk;
}

void uninitialize()
{
    if (g_espeakReady)
        espeak_Terminate();
    g_espeakReady = false;
    g_initialised = false;
}

std::string espeakDataDir()
{
    const char* dir = std::getenv("TALVEX_ESPEAK_DATA_DIR");
    return (dir && *dir) ? dir : TALVEX_DEFAULT_ESPEAK_DATA_DIR;
}

// ---- MemoryStream

Result MemoryStream::write(const void* data, size_t bytes)
{
    try {
        if (position_ > bytes_.size())
            bytes_.resize(position_, '\0');
        bytes_.replace(position_, std::min(bytes, bytes_.size() - position_), static_cast<const char*>(data), bytes);
        position_ += bytes;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::length_error&) {
        return kOutOfMemory;
    }
    return kOk;
}

Result MemoryStream::seek(int64_t offset, int origin, uint64_t* newPosition)
{
    int64_t base = 0;
    if (origin == 1)
        base = static_cast<int64_t>(position_);
    else if (origin == 2)
        base = static_cast<int64_t>(bytes_.size());
    else if (origin != 0)
        return kInvalidArg;
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        return kInvalidArg;
    position_ = static_cast<size_t>(base + offset);
    if (newPosition)
        *newPosition = position_;
    return kOk;
}

Result MemoryStream::stat(uint64_t* size) const
{
    if (!size)
        return kInvalidArg;
    *size = bytes_.size();
    return kOk;
}

Result MemoryStream::read(void* buffer, size_t bytes, size_t* bytesRead)
{
    if (!buffer && bytes > 0)
        return kInvalidArg;
    const size_t n = position_ >= bytes_.size() ? 0 : std::min(bytes, bytes_.size() - position_);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (bytesRead)
        *bytesRead = n;
    return kOk;
}

// ---- SpStream

Result SpStream::setBaseStream(std::shared_ptr<MemoryStream> base, const WaveFormat& format)
{
    if (!base)
        return kInvalidArg;
    if (format.formatTag != 1 || format.channels == 0 || format.bitsPerSample == 0 ||
        format.blockAlign != format.channels * format.bitsPerSample / 8 ||
        format.avgBytesPerSec != format.samplesPerSec * format.blockAlign)
        return kInvalidArg;
    base_ = std::move(base);
    format_ = format;
    return kOk;
}

Result SpStream::getBaseStream(std::shared_ptr<MemoryStream>* base) const
{
    if (!base || !base_)
        return kFail;
    *base = base_;
    return kOk;
}

Result SpStream::seek(int64_t offset, int origin, uint64_t* newPosition)
{
    return base_ ? base_->seek(offset, origin, newPosition) : kFail;
}

Result SpStream::writeSamples(const int16_t* samples, size_t count)
{
    if (!base_)
        return kFail;
    if (count > std::numeric_limits<size_t>::max() / 2)
        return kInvalidArg;
    // Raw little-endian samples, no wave header, as the speech API writes them.
    std::string bytes(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<char>(v & 0xff);
        bytes[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return base_->write(bytes.data(), bytes.size());
}

// ---- SpObjectToken

Result SpObjectToken::setId(const std::u16string& tokenId, bool createIfMissing)
{
    return setId(voicetokens::VoiceTokenStore(), tokenId, createIfMissing);
}

Result SpObjectToken::setId(const voicetokens::VoiceTokenStore& store, const std::u16string& tokenId,
                            bool createIfMissing)
{
    if (!g_initialised)
        return kNotInitialised;
    if (createIfMissing)
        return kInvalidArg;
    const std::string id = toUtf8(tokenId);
    const std::string prefix = voicetokens::kVoiceTokenPrefix;
    if (id.size() <= prefix.size() || lower(id.substr(0, prefix.size())) != lower(prefix))
        return kNotFound;
    try {
        token_ = store.find(id);
    } catch (const std::exception&) {
        token_.reset();
        return kFail;
    }
    return token_ ? kOk : kNotFound;
}

// ---- SpVoice

Result SpVoice::create(std::unique_ptr<SpVoice>* voice)
{
    if (!g_initialised)
        return kNotInitialised;
    if (!voice)
        return kInvalidArg;
    voice->reset(new SpVoice());
    return kOk;
}

Result SpVoice::setVoice(const SpObjectToken& token)
{
    if (!token.token())
        return kInvalidArg;
    const auto& t = *token.token();
    if (lower(t.attribute(voicetokens::kAttrEngine)) != voicetokens::kEngineEspeak ||
        t.attribute(voicetokens::kAttrEspeakVoice).empty())
        return kUnsupported;
    espeakVoice_ = t.attribute(voicetokens::kAttrEspeakVoice);
    return kOk;
}

Result SpVoice::setOutput(std::shared_ptr<SpStream> stream, bool allowFormatChanges)
{
    if (!stream)
        return kInvalidArg;
    const WaveFormat& f = stream->format();
    // Our voices render 22050 Hz 16-bit mono only; no converter here.
    if (f.formatTag != 1 || f.channels != 1 || f.bitsPerSample != 16 || f.samplesPerSec != kOutputRateHz)
        return kUnsupported;
    output_ = std::move(stream);
    return kOk;
}

Result SpVoice::speak(const std::u16string& text, uint32_t flags)
{
    if (!output_ || espeakVoice_.empty())
        return kFail;
    if (const Result r = ensureEspeak(); r != kOk)
        return r;
    if (selectVoice(espeakVoice_) != EE_OK)
        return kEngineError;

    // espeak-ng 1.51 crashes on some ordinary texts (see espeak_input.h): it
    // gets the text with those characters blanked, in pieces short enough
    // for it (never cut inside markup).
    const bool xml = (flags & kSpeakIsXml) != 0;
    const std::string utf8 = talvex::espeak_input::withoutLanguageSwitches(toUtf8(text), espeakVoice_);
    unsigned int synthFlags = espeakCHARS_UTF8;
    if (xml)
        synthFlags |= espeakSSML;
    std::vector<int16_t> samples;
    g_sink = &samples;
    espeak_ERROR err = EE_OK;
    for (std::string_view piece :
         talvex::espeak_input::boundedPieces(utf8, talvex::espeak_input::kMaxPieceBytes, xml)) {
        const std::string input = xml ? speechMarkupToSsml(std::string(piece)) : std::string(piece);
        if (!input.empty())
            err = espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0, synthFlags, nullptr, nullptr);
        if (err == EE_OK)
            err = espeak_Synchronize();
        if (err != EE_OK)
            break;
    }
    g_sink = nullptr;
    if (err != EE_OK)
        return kEngineError;
    return output_->writeSamples(samples.data(), samples.size());
}

}  // namespace speechclient
