// sysvoicehost: speaks one text with a voice installed in the speech API.
//
// Usage: sysvoicehost <token name>; the token name is the voice's key below
// the speech API's voice tokens. The text arrives on standard input and the
// 16-bit mono PCM at 22050 Hz leaves on standard output (see HelperProtocol.h).
#include "HelperProtocol.h"
#include "SpeechClient.h"
#include "VoiceTokenStore.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// UTF-8 to UTF-16. Each byte that does not begin a valid sequence (stray
// continuation, overlong form, surrogate, beyond U+10FFFF, cut short) becomes
// one U+FFFD, as the system's UTF-8 conversion without flags does.
std::u16string string2wstringWinUTF8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        uint32_t cp = 0;
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            len = 4;
        }
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (valid && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            valid = false;
        if (!valid) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

int fail(const char* line)
{
    std::fputs(line, stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace speechclient;
    helperprotocol::setBinaryStdio();
    if (argc != 2)
        return 1;
    const std::u16string tokenId =
        string2wstringWinUTF8(voicetokens::kVoiceTokenPrefix) + string2wstringWinUTF8(argv[1]);

    std::string text;
    if (const auto r = helperprotocol::readText(text); r != helperprotocol::ReadResult::Ok) {
        std::fprintf(stderr, "Can't read text: %s\n", helperprotocol::describe(r));
        return 1;
    }
    const std::u16string wideText = string2wstringWinUTF8(text);

    if (initialize() != kOk)
        return fail("Can't initialize COM\n");

    std::unique_ptr<SpVoice> voice;
    if (SpVoice::create(&voice) != kOk) {
        uninitialize();
        return fail("Can't create SpVoice instance\n");
    }

    {
        auto token = std::make_unique<SpObjectToken>();
        if (token->setId(tokenId, false) != kOk)
            return fail("Can't create voice from token\n");
        if (voice->setVoice(*token) != kOk)
            return fail("Can't set voice\n");
    }  // the voice keeps what it needs of the token

    std::unique_ptr<WaveFormat> format(new (std::nothrow) WaveFormat());
    if (!format)
        return fail("Can't create stream format\n");
    format->formatTag = 1;
    format->channels = 1;
    format->samplesPerSec = 22050;
    format->avgBytesPerSec = 44100;
    format->blockAlign = 2;
    format->bitsPerSample = 16;
    format->extraSize = 0;

    std::shared_ptr<SpStream> stream;
    {
        auto memory = std::make_shared<MemoryStream>();
        stream = std::make_shared<SpStream>();
        if (stream->setBaseStream(memory, *format) != kOk)
            return fail("Can't create stream\n");
    }

    if (voice->setOutput(stream, true) != kOk)
        return fail("Can't set output\n");
    if (voice->speak(wideText, kSpeakIsXml) != kOk)
        return fail("Can't speak with voice\n");
    if (stream->seek(0, 0, nullptr) != kOk)
        return fail("Can't seek\n");

    std::shared_ptr<MemoryStream> base;
    if (stream->getBaseStream(&base) != kOk)
        return fail("Can't get base stream\n");
    uint64_t size = 0;
    if (base->stat(&size) != kOk)
        return fail("Can't stat\n");
    std::vector<char> bytes;
    size_t got = 0;
    try {
        bytes.resize(static_cast<uint32_t>(size));
    } catch (const std::bad_alloc&) {
        return fail("Can't read from stream\n");
    }
    if (base->read(bytes.data(), bytes.size(), &got) != kOk)
        return fail("Can't read from stream\n");

    const bool written = helperprotocol::writeAllToStdout(bytes.data(), got);
    voice.reset();
    uninitialize();
    return written ? 0 : 1;
}
