/*
 * Speaks a text through a voice engine loaded from a shared library, keeps the audio as a WAV
 * file, and watches the libraries' output for error notes. A session is opened with a voice token,
 * then each speak call gives the engine a stack-based site that takes its audio and word events
 * and tells it when to abort. Audio goes either into the result or to a sink supplied by the
 * caller. The WAV writer must be opened, fed and finished in that order, because the sizes in the
 * header are filled in at the end. The diagnostics part puts a pipe in place of stdout and stderr,
 * and a thread scans and forwards what arrives until it is stopped.
 */
#include "SayRun.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "StringUtils.h"
#include "TokenObject.h"
#include "voxbridge.h"

namespace talvexsay {

using namespace speechapi;
using Clock = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so setting the system time during speaking does not distort the
// results. Fractions of a millisecond are kept.
double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string programFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    // readlink() writes no terminating zero, so the length it returned bounds the string.
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The site of one Speak call: collects audio and word events, reports the
// rate and volume once and the abort after the chosen time. Lives on the
// speaking thread's stack; the engine holds no reference after Speak.
class CollectingSite final : public ISpTTSEngineSite {
public:
    CollectingSite(const SpeakOptions& options, SpeakResult& result)
        : options_(options), result_(result), start_(Clock::now())
    {
    }

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        // No reference is counted for the pointer handed out, because the counts below are fixed.
        if (iid == IID_IUnknown || iid == IID_ISpTTSEngineSite) {
            *out = static_cast<ISpTTSEngineSite*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants: no Release() can destroy the object, whose life is the scope of
    // the local variable in speak().
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    // The engine polls this while speaking. The rate and volume bits stay set until their getters
    // have been called; the abort condition is worked out anew on every poll, and once true it
    // stays true, because time, audio bytes and the refusal flag never go back. A negative limit
    // switches that limit off, while abortAfterMs 0 aborts at the first poll.
    uint32_t GetActions() override
    {
        uint32_t actions = pending_;
        const bool timeUp =
            options_.abortAfterMs >= 0 && msSince(start_) >= static_cast<double>(options_.abortAfterMs);
        const uint64_t bytesPerSecond = result_.format.nAvgBytesPerSec;
        // Both sides are scaled by 1000 instead of dividing, so nothing is lost to rounding. With
        // a limit of 250 ms at 32000 bytes per second the right side is 8000000, reached at 8000
        // bytes of audio. A zero byte rate would make any amount count as enough, hence the check.
        const bool heardEnough =
            options_.abortAfterAudioMs >= 0 && bytesPerSecond > 0 &&
            result_.audioBytes * 1000 >= static_cast<uint64_t>(options_.abortAfterAudioMs) * bytesPerSecond;
        // Audio the application could not keep ends the speaking: nothing
        // more of it could be kept either.
        if (timeUp || heardEnough || sinkRefused_) {
            actions |= SPVES_ABORT;
            // Only the first abort report sets the time, so finish() measures how long the engine
            // took from then, however often it polls afterwards.
            if (!aborted_) {
                aborted_ = true;
                abortAt_ = Clock::now();
            }
        }
        return actions;
    }
    HRESULT GetRate(int32_t* rate) override
    {
        if (rate == nullptr)
            return E_POINTER;
        *rate = options_.rate;
        // Clearing the bit is what makes GetActions() stop reporting a rate change.
        pending_ &= ~SPVES_RATE;
        return S_OK;
    }
    HRESULT GetVolume(uint16_t* volume) override
    {
        if (volume == nullptr)
            return E_POINTER;
        *volume = options_.volume;
        pending_ &= ~SPVES_VOLUME;
        return S_OK;
    }
    // Takes one piece of audio. The time of the first piece is noted before the sink runs, so a
    // slow sink does not add to it. With a sink the audio is not collected in the result, but
    // audioBytes counts it either way, because the abort after an amount of audio depends on that
    // count.
    HRESULT Write(const void* data, uint32_t bytes, uint32_t* written) override
    {
        if (bytes > 0 && result_.firstAudioMs < 0)
            result_.firstAudioMs = msSince(start_);
        if (data != nullptr && bytes > 0) {
            if (options_.audioSink) {
                if (!options_.audioSink(static_cast<const char*>(data), bytes)) {
                    // The engine learns of the refusal twice: from the failure returned here, and
                    // from the abort that GetActions() reports from now on.
                    sinkRefused_ = true;
                    if (written != nullptr)
                        *written = 0;
                    return E_FAIL;
                }
            } else {
                result_.audio.append(static_cast<const char*>(data), bytes);
            }
            result_.audioBytes += bytes;
        }
        if (written != nullptr)
            *written = bytes;
        return S_OK;
    }
    HRESULT AddEvents(const SPEVENT* events, uint32_t count) override
    {
        if (events == nullptr)
            return E_POINTER;
        for (uint32_t i = 0; i < count; ++i) {
            if (events[i].eEventId != SPEI_WORD_BOUNDARY)
                continue;
            // For a word boundary, lParam carries the character position of the word and wParam
            // its length. Both are narrowed to 32 bits.
            result_.words.push_back(WordEvent{events[i].ullAudioStreamOffset,
                                              static_cast<uint32_t>(events[i].lParam),
                                              static_cast<uint32_t>(events[i].wParam)});
        }
        return S_OK;
    }

    // To be called once Speak() has returned. Without an abort, abortToEndMs keeps the value it
    // had.
    void finish()
    {
        result_.totalMs = msSince(start_);
        if (aborted_)
            result_.abortToEndMs = std::chrono::duration<double, std::milli>(Clock::now() - abortAt_).count();
    }

private:
    // Both are references into speak(), so the options and the result must outlive the site.
    const SpeakOptions& options_;
    SpeakResult& result_;
    Clock::time_point start_;
    // Both bits start set, so the first poll makes the engine fetch the rate and the volume.
    uint32_t pending_ = SPVES_RATE | SPVES_VOLUME;
    bool aborted_ = false;
    bool sinkRefused_ = false;
    Clock::time_point abortAt_{};
};

}  // namespace

// The fragment points into the caller's string and copies nothing: the text must stay alive and
// unchanged until Speak() returns. An empty text gives an empty list, for which speak() puts in a
// fragment of its own.
std::vector<SPVTEXTFRAG> makeFragments(const std::u16string& text)
{
    // The whole text in one fragment, line breaks and all, as an application
    // hands over plain text: the bridge ends a sentence at every line break,
    // so the lines of a list or a poem are spoken as lines, and word
    // positions are positions in the text as given.
    std::vector<SPVTEXTFRAG> frags;
    if (text.empty())
        return frags;
    SPVTEXTFRAG f{};
    f.State.eAction = SPVA_Speak;
    f.State.Volume = 100;
    f.pTextStart = text.data();
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    f.ulTextLen = static_cast<uint32_t>(text.size());
    f.ulTextSrcOffset = 0;
    frags.push_back(f);
    return frags;
}

// The path in the token wins, then a module beside the program, then the folder from the
// environment. If none applies, the path beside the program is returned although no file is there,
// so that the load error in open() names a concrete place.
std::string moduleForToken(const voicetokens::VoiceToken& token)
{
    const std::string fromToken = token.attribute(kTokenInprocServerValue);
    if (!fromToken.empty())
        return fromToken;
    const std::string beside = programFolder() + "/libvoxcom.so";
    if (fileExists(beside))
        return beside;
    // A variable that is set but empty counts as unset; otherwise the path would point into the
    // root folder. The result is not checked for existence here.
    if (const char* bin = std::getenv("TALVEX_BIN_DIR"); bin != nullptr && *bin != 0)
        return std::string(bin) + "/libvoxcom.so";
    return beside;
}

std::optional<voicetokens::VoiceToken> findVoice(const voicetokens::VoiceTokenStore& store, const std::string& name)
{
    if (!name.empty())
        return store.find(name);
    // Without a name, the first token that carries a class identifier is taken, since open()
    // refuses a token without one.
    for (auto& token : store.enumerate())
        if (!token.attribute(kTokenClassIdValue).empty())
            return token;
    return std::nullopt;
}

VoiceSession::~VoiceSession()
{
    close();
}

// Goes from the token to a ready engine: class identifier, module, class factory, engine object,
// and last the token handed to the engine. On failure error_ holds the reason, and whatever was
// already acquired stays in the members until close() releases it, at the latest in the
// destructor.
bool VoiceSession::open(const voicetokens::VoiceToken& token)
{
    // Lets one session be opened again with another voice without leaking the previous engine and
    // libraries.
    close();
    const std::string clsidText = token.attribute(kTokenClassIdValue);
    GUID clsid{};
    const std::u16string clsidWide = StringUtils::stringUTF8_to_wstring(clsidText);
    if (clsidText.empty() || FAILED(CLSIDFromString(clsidWide.c_str(), &clsid))) {
        error_ = "voice " + token.name + " names no engine class (" + kTokenClassIdValue + ")";
        return false;
    }
    const std::string modulePath = moduleForToken(token);
    module_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        // dlerror() clears its message when read, so it is called once and the pointer kept.
        const char* e = dlerror();
        error_ = "cannot load " + modulePath + ": " + (e ? e : "unknown error");
        return false;
    }
    // The bridge the module has just loaded from its folder (not loaded again).
    const size_t slash = modulePath.rfind('/');
    const std::string bridgePath =
        (slash == std::string::npos ? std::string(".") : modulePath.substr(0, slash)) + "/libvoxbridge.so";
    // RTLD_NOLOAD gives a handle only if the library is already in the process, and that handle
    // counts as a reference that close() must drop. A null result is no error: speak() then just
    // collects no notices.
    bridge_ = dlopen(bridgePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module_, "DllGetClassObject"));
    if (getClassObject == nullptr) {
        error_ = modulePath + " exports no DllGetClassObject";
        return false;
    }
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr) || factory == nullptr) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "class %s not available from %s (0x%08X)",
                      clsidText.c_str(), modulePath.c_str(), static_cast<unsigned>(hr));
        error_ = buf;
        return false;
    }
    hr = factory->CreateInstance(nullptr, IID_ISpTTSEngine, reinterpret_cast<void**>(&engine_));
    // The factory is needed for this one object only, so it is released before the result is
    // checked, on success and failure alike.
    factory->Release();
    if (FAILED(hr) || engine_ == nullptr) {
        engine_ = nullptr;
        error_ = "the engine object could not be created";
        return false;
    }
    ISpObjectWithToken* withToken = nullptr;
    hr = engine_->QueryInterface(IID_ISpObjectWithToken, reinterpret_cast<void**>(&withToken));
    if (FAILED(hr) || withToken == nullptr) {
        error_ = "the engine object takes no token";
        return false;
    }
    ISpObjectToken* tokenObject = createTokenObject(token);
    hr = tokenObject != nullptr ? withToken->SetObjectToken(tokenObject) : E_OUTOFMEMORY;
    // Our own reference ends here whatever the answer was. By the COM rules an engine that keeps
    // the token has taken a reference of its own.
    if (tokenObject != nullptr)
        tokenObject->Release();
    withToken->Release();
    if (FAILED(hr)) {
        error_ = "the engine object refused the token";
        return false;
    }
    return true;
}

// Asks for the format first and shows it to formatSink before any audio, so that an output can be
// opened with the right header before audioSink gets its first piece. The outcome is in result.hr;
// a session without an engine and a refused format both give E_FAIL.
SpeakResult VoiceSession::speak(const std::u16string& text, const SpeakOptions& options)
{
    SpeakResult result;
    if (engine_ == nullptr) {
        result.hr = E_FAIL;
        return result;
    }
    GUID formatId{};
    WAVEFORMATEX* format = nullptr;
    result.hr = engine_->GetOutputFormat(&SPDFID_WaveFormatEx, nullptr, &formatId, &format);
    if (FAILED(result.hr))
        return result;
    // The engine allocated the format and the caller has to free it, so it is copied into the
    // result first.
    result.format = *format;
    CoTaskMemFree(format);
    if (options.formatSink && !options.formatSink(result.format)) {
        result.hr = E_FAIL;
        return result;
    }

    const std::vector<SPVTEXTFRAG> frags = makeFragments(text);
    // An empty text is still a speak call: one empty fragment.
    SPVTEXTFRAG empty{};
    empty.State.eAction = SPVA_Speak;
    // The length stays zero from the initialisation, and data() of an empty string is still a
    // valid, non-null pointer.
    empty.pTextStart = text.data();
    CollectingSite site(options, result);
    using SetNotifierFn = void (*)(SAPI_NotifyFn, void*);
    // The notifier is optional: without the bridge or the export, speaking goes on and notices
    // stays empty.
    auto setNotifier =
        bridge_ != nullptr ? reinterpret_cast<SetNotifierFn>(dlsym(bridge_, "sapi_SetNotifier")) : nullptr;
    if (setNotifier != nullptr)
        setNotifier(
            [](const char* text, const char*, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(text ? text : "");
            },
            &result.notices);
    result.hr = engine_->Speak(0, formatId, &result.format, frags.empty() ? &empty : frags.data(), &site);
    // The bridge was given the address of a vector inside this call's result, so it must be taken
    // back before the result is returned.
    if (setNotifier != nullptr)
        setNotifier(nullptr, nullptr);
    site.finish();
    return result;
}

// The order matters: the engine's code lives in the module, so the engine is released while the
// module is still mapped. Each member is set to null afterwards, which makes a second call do
// nothing.
void VoiceSession::close()
{
    if (engine_ != nullptr)
        engine_->Release();
    engine_ = nullptr;
    if (bridge_ != nullptr)
        dlclose(bridge_);  // drops only our own reference
    bridge_ = nullptr;
    if (module_ != nullptr) {
        // A module without this export is treated as one that may be unloaded.
        auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module_, "DllCanUnloadNow"));
        // A module with live objects stays loaded; the process end unloads it.
        if (canUnload == nullptr || canUnload() == S_OK)
            dlclose(module_);
    }
    module_ = nullptr;
}

namespace {

// Builds the 44-byte header byte by byte, so it is little-endian on any machine. The size at
// offset 4 counts all that follows it: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
// data chunk's head make 36, plus the audio. For 1000 bytes of audio it is 1036, and the size at
// offset 40 is 1000. finish() relies on both offsets.
std::string wavHeader(const WAVEFORMATEX& format, uint32_t dataBytes)
{
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    std::string h;
    h += "RIFF";
    le32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    le32(h, 16);
    le16(h, format.wFormatTag);
    le16(h, format.nChannels);
    le32(h, format.nSamplesPerSec);
    le32(h, format.nAvgBytesPerSec);
    le16(h, format.nBlockAlign);
    le16(h, format.wBitsPerSample);
    h += "data";
    le32(h, dataBytes);
    return h;
}

// Data waits in memory up to this much before it is written.
constexpr size_t kWavBufferBytes = 1 << 16;

// Repeats write() because it may take less than it was offered or be interrupted by a signal. On
// failure written still tells how much got through, which flush() needs to know what is in the
// file.
bool writeAllTo(int fd, const char* data, size_t size, size_t& written)
{
    written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A write of zero bytes sets no errno, so one is supplied for the caller's message; going
        // round again could loop forever.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Writes at a fixed place without moving the file position. It needs an output that can seek, so
// on a pipe it fails, and finish() with it.
bool pwriteAll(int fd, const std::string& bytes, off_t at)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeWav(const std::string& path, const WAVEFORMATEX& format, const std::string& pcm)
{
    WavFileWriter writer;
    const bool ok = writer.open(path, format) && writer.append(pcm.data(), pcm.size());
    // finish() stands first so that it runs even after a failed append and still completes and
    // closes the file.
    return writer.finish() && ok;
}

// A caller can lower the limit but not raise it above what the format allows.
WavFileWriter::WavFileWriter(uint64_t maxDataBytes) : maxDataBytes_(std::min(maxDataBytes, kMaxWavDataBytes)) {}

// Closes a file that finish() never reached; its header still says that it holds no audio.
WavFileWriter::~WavFileWriter()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The first reason is kept, since later failures are often just its consequences.
void WavFileWriter::fail(const std::string& why)
{
    if (!failed_)
        error_ = why;
    failed_ = true;
}

bool WavFileWriter::open(const std::string& path, const WAVEFORMATEX& format)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(std::strerror(errno));
        return false;
    }
    // The block size is used as a divisor later, so zero becomes 1.
    blockAlign_ = format.nBlockAlign > 0 ? format.nBlockAlign : 1;
    // The header is written at once, so an output that takes nothing fails
    // before any speaking.
    const std::string h = wavHeader(format, 0);
    // The header bytes are not added to inFile_, which counts audio only; finish() adds the 44
    // itself.
    size_t written = 0;
    if (!writeAllTo(fd_, h.data(), h.size(), written)) {
        fail(std::strerror(errno));
        return false;
    }
    buffer_.reserve(kWavBufferBytes);
    return true;
}

bool WavFileWriter::flush()
{
    size_t written = 0;
    const bool ok = writeAllTo(fd_, buffer_.data(), buffer_.size(), written);
    // errno is saved at once, before later calls can change it. The buffer is emptied even on
    // failure: what was not written is given up, and append() refuses everything after that.
    const int why = errno;
    inFile_ += written;
    buffer_.clear();
    if (!ok)
        fail(std::strerror(why));
    return ok;
}

bool WavFileWriter::append(const char* data, size_t bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    size_t take = bytes;
    // Compared with the room left rather than as a sum, which could overflow. With 10 bytes of
    // room, blocks of 4 and 12 bytes offered, 10 - 10 % 4 = 8 are taken and the writer is marked
    // full.
    if (take > maxDataBytes_ - dataBytes_) {
        const uint64_t room = maxDataBytes_ - dataBytes_;
        take = static_cast<size_t>(room - room % blockAlign_);
        full_ = true;
    }
    // A full buffer is flushed at once, so there is space in it at the start of each round and n
    // is never zero. dataBytes_ counts what was accepted, inFile_ what was written.
    for (size_t at = 0; at < take;) {
        const size_t n = std::min(take - at, kWavBufferBytes - buffer_.size());
        buffer_.append(data + at, n);
        at += n;
        dataBytes_ += n;
        if (buffer_.size() == kWavBufferBytes && !flush())
            return false;
    }
    // Reported only after the part that fits has been taken, so finish() can still save it.
    if (full_) {
        fail("the audio would pass " + std::to_string(maxDataBytes_) + " bytes, the most a WAV file can hold");
        return false;
    }
    return true;
}

// Works after a failure too: it makes the header match the audio that got into the file, and
// returns false all the same. A writer that never opened, or is already finished, also gives
// false.
bool WavFileWriter::finish()
{
    if (fd_ < 0)
        return false;
    if (!buffer_.empty())
        flush();
    // The file keeps the whole blocks that reached it, and its header says so.
    const uint64_t data = inFile_ - inFile_ % blockAlign_;
    // A failed write can end in the middle of a block. With 1003 bytes in the file and blocks of
    // 4, data is 1000 and the file is cut to 1044 bytes including the header.
    if (data != inFile_ && ::ftruncate(fd_, static_cast<off_t>(44 + data)) != 0)
        fail(std::string("cannot cut the file to whole samples: ") + std::strerror(errno));
    WAVEFORMATEX unused{};
    const std::string h = wavHeader(unused, static_cast<uint32_t>(data));
    // Only the two sizes change; the format block is already in the file.
    if (!pwriteAll(fd_, h.substr(4, 4), 4) || !pwriteAll(fd_, h.substr(40, 4), 40))
        fail(std::string("cannot fill in the sizes in the WAV header: ") + std::strerror(errno));
    // Closing can be the first moment at which a delayed write error shows, so its result counts
    // as well.
    if (::close(fd_) != 0)
        fail(std::strerror(errno));
    fd_ = -1;
    return !failed_;
}

// Loads the bridge from the module's folder just to read its class identifier, without creating an
// engine. An empty string means failure; the reason is given if error is not null.
std::string voiceObjectClassId(const std::string& modulePath, std::string* error)
{
    const size_t slash = modulePath.rfind('/');
    const std::string bridgePath =
        (slash == std::string::npos ? std::string(".") : modulePath.substr(0, slash)) + "/libvoxbridge.so";
    void* bridge = dlopen(bridgePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (bridge == nullptr) {
        const char* e = dlerror();
        if (error)
            *error = std::string("no voice object bridge beside it (") + (e ? e : "unknown error") + ")";
        return std::string();
    }
    using GetConfigurationFn = const SAPI_Configuration* (*)();
    auto getConfiguration = reinterpret_cast<GetConfigurationFn>(dlsym(bridge, "sapi_GetConfiguration"));
    std::string id;
    if (getConfiguration != nullptr) {
        if (const SAPI_Configuration* c = getConfiguration(); c != nullptr && c->classId != nullptr)
            id = StringUtils::wstring_to_stringUTF8(c->classId);
    }
    // The identifier lies in the library's memory, so it had to be converted into our own string
    // before this.
    dlclose(bridge);
    if (id.empty() && error)
        *error = "the bridge beside it (" + bridgePath + ") reports no class identifier";
    return id;
}

namespace {

// The bridge's log line for a worker's error answer ends so.
constexpr std::string_view kWorkerErrorNote = "] Handled error\n";

// Finds the note in a stream read piece by piece; a note may straddle two
// pieces, so the last bytes of each piece are kept for the next.
class NoteScanner {
public:
    // Once the note is found, further data is ignored and the answer stays true.
    void feed(const char* data, size_t size)
    {
        if (found_)
            return;
        carry_.append(data, size);
        found_ = carry_.find(kWorkerErrorNote) != std::string::npos;
        // One byte less than the note: enough for the longest beginning of a note, too little for
        // a whole one. The note has 16 bytes, so 15 are kept; a piece ending in "] Handled err"
        // followed by "or\n" is found on the second call.
        const size_t keep = kWorkerErrorNote.size() - 1;
        if (carry_.size() > keep)
            carry_.erase(0, carry_.size() - keep);
    }
    bool found() const { return found_; }

private:
    std::string carry_;
    bool found_ = false;
};

bool writeAll(int fd, const char* data, size_t size)
{
    size_t written = 0;
    return writeAllTo(fd, data, size, written);
}

}  // namespace

// The part that works on its own thread. start() sets the descriptors before the thread begins,
// and stop() joins it before closing them, so they need no lock.
struct LibraryDiagnostics::Reader {
    int pipeRead = -1;
    int stopRead = -1;
    int stopWrite = -1;
    int forwardFd = -1;  // -1: dropped (also after a failed write)
    std::thread thread;
    NoteScanner scanner;
    // Copied out of the scanner because sawWorkerError() reads it from another thread, while the
    // scanner belongs to the reader alone.
    std::atomic<bool> found{false};

    void take(const char* data, size_t size)
    {
        scanner.feed(data, size);
        if (scanner.found())
            found = true;
        // After a failed write the text is dropped but reading goes on, because a full pipe would
        // block whoever prints. Scanning comes first and so does not depend on forwarding.
        if (forwardFd >= 0 && !writeAll(forwardFd, data, size))
            forwardFd = -1;
    }

    void run()
    {
        char buf[16384];
        for (;;) {
            // Built anew in each round, so that revents is zero if a signal interrupts poll().
            pollfd fds[2] = {{pipeRead, POLLIN, 0}, {stopRead, POLLIN, 0}};
            // The limit only bounds each wait; stop() ends the loop.
            if (::poll(fds, 2, 1000) < 0 && errno != EINTR)
                return;
            // The pipe comes before the stop signal, so text already waiting is taken first.
            if (fds[0].revents != 0) {
                const ssize_t n = ::read(pipeRead, buf, sizeof buf);
                if (n == 0)
                    return;  // no writer left
                if (n > 0)
                    take(buf, static_cast<size_t>(n));
                else if (errno != EINTR && errno != EAGAIN)
                    return;
                continue;
            }
            if (fds[1].revents != 0) {
                // Nothing of ours writes to the pipe any more: take what is
                // in it, without waiting for writers outside this process.
                ::fcntl(pipeRead, F_SETFL, ::fcntl(pipeRead, F_GETFL) | O_NONBLOCK);
                ssize_t n;
                while ((n = ::read(pipeRead, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
                    if (n > 0)
                        take(buf, static_cast<size_t>(n));
                return;
            }
        }
    }
};

// The thread uses the reader object, so it must have ended before the object is deleted.
LibraryDiagnostics::~LibraryDiagnostics()
{
    stop();
    delete reader_;
}

// Works once per object, as reader_ remains set even after stop(). A negative forwardFd drops the
// text. Otherwise it must stay open until stop() and must not be descriptor 1 or 2 itself: those
// become the pipe, and the reader would feed itself its own output.
bool LibraryDiagnostics::start(int forwardFd, std::string* error)
{
    if (reader_ != nullptr) {
        if (error)
            *error = "the libraries' diagnostics are already redirected";
        return false;
    }
    // The pipe's own descriptors are closed on exec, but the copies that dup2() puts on stdout and
    // stderr are not, so programs started later inherit them and are read too.
    int pipeFds[2];
    int stopFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("cannot make a pipe for the libraries' diagnostics: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(stopFds, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("cannot make a pipe for the libraries' diagnostics: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    auto* reader = new Reader;
    reader->pipeRead = pipeFds[0];
    reader->stopRead = stopFds[0];
    reader->stopWrite = stopFds[1];
    reader->forwardFd = forwardFd;
    try {
        reader->thread = std::thread([reader] { reader->run(); });
    } catch (const std::exception& e) {
        if (error)
            *error = std::string("cannot start the diagnostics reader: ") + e.what();
        for (int fd : {pipeFds[0], pipeFds[1], stopFds[0], stopFds[1]})
            ::close(fd);
        delete reader;
        return false;
    }
    // What was printed before belongs to the old destination and must leave the buffers before the
    // switch.
    std::fflush(stdout);
    std::fflush(stderr);
    // The voice object prints its lines with stdio: line by line, so that
    // --verbose shows them as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[1]);
    reader_ = reader;
    forwardFd_ = forwardFd;
    return true;
}

// The order is essential: flush into the pipe, point the streams elsewhere, wake the reader, join
// it, and only then close its descriptors. A second call returns at once because the thread is no
// longer joinable.
void LibraryDiagnostics::stop()
{
    if (reader_ == nullptr || !reader_->thread.joinable())
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    const int devnull = forwardFd_ < 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const int target = forwardFd_ >= 0 ? forwardFd_ : devnull;
    // A stream that the bridge has pointed at its log file stays there.
    struct stat pipeStat {};
    // Both ends of a pipe report the same device and inode, which shows whether a stream still
    // leads into it. If the pipe cannot be examined, both streams are taken to be on it.
    const bool known = ::fstat(reader_->pipeRead, &pipeStat) == 0;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        const bool onPipe = !known || (::fstat(fd, &st) == 0 && st.st_dev == pipeStat.st_dev && st.st_ino == pipeStat.st_ino);
        if (onPipe && target >= 0)
            ::dup2(target, fd);
    }
    if (devnull >= 0)
        ::close(devnull);
    const char wake = 1;
    (void)writeAll(reader_->stopWrite, &wake, 1);
    reader_->thread.join();
    for (int fd : {reader_->pipeRead, reader_->stopRead, reader_->stopWrite})
        ::close(fd);
}

// The reader outlives stop(), so the answer can still be asked for afterwards. Before stop() a
// false may be premature, because text can still be waiting in the pipe.
bool LibraryDiagnostics::sawWorkerError() const
{
    return reader_ != nullptr && reader_->found;
}

// Searches the log from the given offset, so notes from earlier runs do not count if the caller
// passes the log's size from before the speaking. A log that cannot be opened gives the same false
// as one without a note.
bool logNotesWorkerError(const std::string& logPath, uint64_t fromOffset)
{
    const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    NoteScanner scanner;
    // Seeking beyond the end succeeds, and the first read then returns zero, so a log that has not
    // grown gives false.
    if (::lseek(fd, static_cast<off_t>(fromOffset), SEEK_SET) == static_cast<off_t>(fromOffset)) {
        char buf[65536];
        ssize_t n;
        while (!scanner.found() && ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                scanner.feed(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return scanner.found();
}

}  // namespace talvexsay
