// Voice token objects over entries of the voice-token store.
#include "TokenObject.h"

#include <atomic>
#include <new>
#include <string>

namespace speechapi {
namespace {

// UTF-8 to UTF-16 for token values (the store holds UTF-8). Malformed bytes
// become U+FFFD; nothing here throws.
std::u16string toUtf16(const std::string& s)
{
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The defaults cover a byte that cannot start a sequence, such as a stray 0x80: one U+FFFD
        // goes out and one byte is consumed.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                cp = 0xFFFD;
                len = 1;
            } else {
                // The shift leaves the lead byte's payload mask: 0x1F, 0x0F or 0x07 for lengths 2,
                // 3 and 4. E2 82 AC thus builds 0x2, then 0x82, then 0x20AC.
                cp = c & (0x7F >> len);
                bool ok = true;
                for (size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
                // Only the lead byte is given up, so the bytes after it are decoded afresh: C3 41
                // yields U+FFFD and then 'A'.
                if (!ok) {
                    cp = 0xFFFD;
                    len = 1;
                }
            }
        }
        // Code points beyond 16 bits need a surrogate pair: U+1F600 leaves 0xF600, which splits
        // into D83D and DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // A four-byte sequence can encode values above U+10FFFF; the whole sequence then
            // becomes a single U+FFFD.
            out.push_back(cp > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// Needs a non-null, NUL-terminated name; GetStringValue handles null before calling. Each
// non-ASCII unit turns into '?'.
std::string asciiName(const char16_t* name)
{
    std::string out;
    for (; *name; ++name)
        out.push_back(*name < 0x80 ? static_cast<char>(*name) : '?');
    return out;
}

class VoiceTokenObject final : public ISpObjectToken {
public:
    explicit VoiceTokenObject(voicetokens::VoiceToken token) : token_(std::move(token)) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISpObjectToken) {
            AddRef();
            *out = static_cast<ISpObjectToken*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override
    {
        // The count is kept in a local because the member is gone once the object deletes itself.
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetStringValue(const char16_t* valueName, char16_t** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        const std::string name = valueName == nullptr || *valueName == 0 ? "Name" : asciiName(valueName);
        const auto it = token_.attributes.find(name);
        if (it == token_.attributes.end())
            return SPERR_NOT_FOUND;
        *out = CoTaskMemDupString(toUtf16(it->second));
        return *out == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    // Private, so that outside code can end the object only through Release.
    ~VoiceTokenObject() = default;
    voicetokens::VoiceToken token_;
    // Starts at one, the creator's own reference, so createTokenObject needs no AddRef.
    std::atomic<uint32_t> refs_{1};
};

}  // namespace

ISpObjectToken* createTokenObject(const voicetokens::VoiceToken& token)
{
    // Gives null when the object's memory cannot be allocated, so callers must check before use.
    return new (std::nothrow) VoiceTokenObject(token);
}

}  // namespace speechapi
