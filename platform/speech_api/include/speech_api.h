// STAND-IN for the Windows speech API's engine side, COM and ATL, reduced to
// what a speech-engine object and the program that drives it need here.
//
// Interfaces are C++ abstract classes with a reference count (AddRef/Release)
// and QueryInterface by interface identifier; they cross shared-library
// boundaries as plain pointers, so both sides must be built with the same
// compiler ABI (one toolchain builds the whole tree).
//
// Result codes: HRESULT, negative for failure. S_OK, S_FALSE and the failure
// codes below are values of our own (only their sign is meaningful to
// callers). Identifiers (GUIDs) are of our own too, except the class
// identifier of a voice object, which the voice's token names.
//
// Memory that crosses an interface (strings from GetStringValue, the format
// block of GetOutputFormat) comes from CoTaskMemAlloc and is freed by the
// receiver with CoTaskMemFree; both are the C library's allocator, so any
// module of the process may free what another allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace speechapi {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80000001u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80000002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80000003u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80000004u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x80000005u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80000010u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80000011u);
inline constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80000020u);
inline constexpr HRESULT SPERR_ALREADY_INITIALIZED = static_cast<HRESULT>(0x80000040u);
inline constexpr HRESULT SPERR_NOT_FOUND = static_cast<HRESULT>(0x80000041u);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// 16-byte identifier; text form "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// Parses the braced form (hex digits of either case). On failure *out is
// all zero and E_INVALIDARG is returned (CLSIDFromString).
HRESULT CLSIDFromString(const char16_t* text, GUID* out);
// Braced, upper-case hex digits.
std::string guidToString(const GUID& guid);

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Interface identifiers (values of our own).
inline constexpr GUID IID_IUnknown = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr GUID IID_IClassFactory = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr GUID IID_ISpObjectToken = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
inline constexpr GUID IID_ISpObjectWithToken = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x04}};
inline constexpr GUID IID_ISpTTSEngine = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x05}};
inline constexpr GUID IID_ISpTTSEngineSite = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x06}};
// Stream format identifier: the format is described by a WAVEFORMATEX.
inline constexpr GUID SPDFID_WaveFormatEx = {0x7a1e0000, 0x5e00, 0x4c00, {0x80, 0, 0, 0, 0, 0, 0, 0x10}};

// The task allocator (malloc/free). CoTaskMemFree(nullptr) does nothing.
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);
// A CoTaskMemAlloc'd NUL-terminated copy; nullptr when out of memory.
char16_t* CoTaskMemDupString(const std::u16string& text);

// Wave format record: 18 bytes without padding, little-endian fields.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;  // 1 = PCM
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;  // extra bytes after the record
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Actions the site asks of a speaking engine (GetActions bits).
inline constexpr uint32_t SPVES_ABORT = 1;
inline constexpr uint32_t SPVES_SKIP = 2;
inline constexpr uint32_t SPVES_RATE = 4;
inline constexpr uint32_t SPVES_VOLUME = 8;

// What a text fragment asks for.
enum SPVACTIONS : int32_t {
    SPVA_Speak = 0,
    SPVA_Silence = 1,
    SPVA_Pronounce = 2,
    SPVA_Bookmark = 3,
    SPVA_SpellOut = 4,
    SPVA_Section = 5,
    SPVA_ParseUnknownTag = 6,
};

struct SPVPITCH {
    int32_t MiddleAdj;
    int32_t RangeAdj;
};

struct SPVCONTEXT {
    const char16_t* pCategory;  // may be null
    const char16_t* pBefore;    // may be null
    const char16_t* pAfter;     // may be null
};

// The voice state in force for one fragment (markup already applied).
struct SPVSTATE {
    SPVACTIONS eAction;
    int32_t EmphAdj;
    int32_t RateAdj;   // -10 .. 10 relative to the site's rate
    uint32_t Volume;   // 0 .. 100
    SPVPITCH PitchAdj;
    SPVCONTEXT Context;
};

// One fragment of the application's text; a null pNext ends the list.
// pTextStart points into the application's text (not NUL-terminated);
// ulTextSrcOffset is the fragment's position there in UTF-16 units.
struct SPVTEXTFRAG {
    const SPVTEXTFRAG* pNext;
    SPVSTATE State;
    const char16_t* pTextStart;
    uint32_t ulTextLen;
    uint32_t ulTextSrcOffset;
};

// Event identifiers and parameter types used here.
inline constexpr uint16_t SPEI_WORD_BOUNDARY = 5;
inline constexpr uint16_t SPET_LPARAM_IS_UNDEFINED = 0;

// One event queued by an engine. For a word boundary wParam is the word's
// length and lParam its position in the application's text (UTF-16 units);
// ullAudioStreamOffset counts the audio bytes written before the word.
struct SPEVENT {
    uint16_t eEventId;
    uint16_t elParamType;
    uint32_t ulStreamNum;
    uint64_t ullAudioStreamOffset;
    uintptr_t wParam;
    intptr_t lParam;
};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;  // objects die through Release only
};

class IClassFactory : public IUnknown {
public:
    // outer: the controlling object when aggregating (then iid must be IUnknown).
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// A voice token: the named set of values describing one installed voice.
class ISpObjectToken : public IUnknown {
public:
    // *out receives a CoTaskMemAlloc'd copy (caller frees) or null with
    // SPERR_NOT_FOUND when the token has no such value.
    virtual HRESULT GetStringValue(const char16_t* valueName, char16_t** out) = 0;
};

class ISpObjectWithToken : public IUnknown {
public:
    virtual HRESULT SetObjectToken(ISpObjectToken* token) = 0;
    virtual HRESULT GetObjectToken(ISpObjectToken** out) = 0;
};

// What a speaking engine calls back into, on the speaking thread only.
class ISpTTSEngineSite : public IUnknown {
public:
    // SPVES_* bits of what the application has asked for since the last call.
    virtual uint32_t GetActions() = 0;
    // -10 .. 10 (0 normal).
    virtual HRESULT GetRate(int32_t* rate) = 0;
    // 0 .. 100.
    virtual HRESULT GetVolume(uint16_t* volume) = 0;
    // Audio in the engine's output format; *written may be null.
    virtual HRESULT Write(const void* data, uint32_t bytes, uint32_t* written) = 0;
    virtual HRESULT AddEvents(const SPEVENT* events, uint32_t count) = 0;
};

class ISpTTSEngine : public IUnknown {
public:
    // Speaks the fragment list synchronously through the site.
    virtual HRESULT Speak(uint32_t flags, const GUID& formatId, const WAVEFORMATEX* format,
                          const SPVTEXTFRAG* fragments, ISpTTSEngineSite* site) = 0;
    // *outFormat is CoTaskMemAlloc'd; the caller frees it.
    virtual HRESULT GetOutputFormat(const GUID* targetFormatId, const WAVEFORMATEX* targetFormat,
                                    GUID* outFormatId, WAVEFORMATEX** outFormat) = 0;
};

// Exported entry points of an in-process server (looked up by these names).
extern "C" {
typedef HRESULT (*DllCanUnloadNowFn)();
typedef HRESULT (*DllGetClassObjectFn)(const GUID* classId, const GUID* iid, void** out);
typedef HRESULT (*DllRegisterServerFn)();
typedef HRESULT (*DllUnregisterServerFn)();
}

// Token values that tie a voice to its engine (values of the voice-token store).
inline constexpr const char* kTokenClassIdValue = "CLSID";           // class of the engine object, braced form
inline constexpr const char* kTokenInprocServerValue = "InprocServer32";  // path of the module that serves it
inline constexpr const char* kTokenInternalNameValue = "internal-name";  // our engine's own voice id

}  // namespace speechapi
