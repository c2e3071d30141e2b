// The speech engine object (see CTTSEngObj.h).
#include "CTTSEngObj.h"

#include <algorithm>
#include <new>

#include "Diagnostics.h"
#include "ModuleState.h"
#include "StringUtils.h"
#include "known_folders.h"
#include "profile.h"

namespace voxcom {

// Pads the text so that a position in it matches the source offset, which lets positions in the
// joined text be read as source positions. Fragments at offset 0 with length 5 and offset 8 with
// length 3 give 11 characters, with three spaces between them.
JoinedText JoinTextFragments(const SPVTEXTFRAG* fragments)
{
    JoinedText joined;
    int64_t endPosition = 0;  // source offset just after the last spoken fragment
    for (const SPVTEXTFRAG* f = fragments; f != nullptr; f = f->pNext) {
        const SPVSTATE& s = f->State;
        diag("[frag] eAction: %d, PitchAdj.MiddleAdj: %d, PitchAdj.RangeAdj: %d, EmphAdj: %d, RateAdj: %d, "
             "Volume: %d, ulTextSrcOffset: %d, ulTextLen: %d, pCategory: %s, pBefore: %s, pAfter: %s\n",
             static_cast<int>(s.eAction), s.PitchAdj.MiddleAdj, s.PitchAdj.RangeAdj, s.EmphAdj, s.RateAdj,
             static_cast<int>(s.Volume), static_cast<int>(f->ulTextSrcOffset), static_cast<int>(f->ulTextLen),
             wideForLog(s.Context.pCategory).c_str(), wideForLog(s.Context.pBefore).c_str(),
             wideForLog(s.Context.pAfter).c_str());
        const size_t length = f->pTextStart == nullptr ? 0 : f->ulTextLen;
        diag("[frag] text: %s\n", wideForLog(f->pTextStart, length).c_str());

        // Other actions are logged but add no text; the source stretch they cover becomes part of
        // the next spoken fragment's gap.
        if (s.eAction != SPVA_Speak && s.eAction != SPVA_SpellOut)
            continue;
        // Signed 64-bit arithmetic lets a fragment that overlaps or goes backwards give a negative
        // gap, which adds no padding. A first fragment at offset 5 gets five leading spaces.
        const int64_t gap = static_cast<int64_t>(f->ulTextSrcOffset) - endPosition;
        joined.rateAdjust = s.RateAdj;
        endPosition = static_cast<int64_t>(f->ulTextSrcOffset) + f->ulTextLen;
        if (gap > 0)
            joined.text.append(static_cast<size_t>(gap), u' ');
        if (length > 0)
            joined.text.append(f->pTextStart, length);
    }
    return joined;
}

float MapRate(int32_t rateSum)
{
    // The sum is held to a range every synthesiser can play: below -10 the
    // factor would be zero or less, and above 20 (five times the normal
    // speed) speech is no longer intelligible and tempo changes misbehave.
    const int32_t d = std::clamp(rateSum, kMinRateSum, kMaxRateSum);
    // The slow side is a gentler line than the fast side, and both meet at 1.0: -5 gives 0.5 * 0.7
    // + 0.3 = 0.65, while 5 gives 2.0.
    if (d < 0)
        return static_cast<float>(d + 10) / 10.0f * 0.7f + 0.3f;
    if (d == 0)
        return 1.0f;
    return static_cast<float>(d) / 10.0f * 2.0f + 1.0f;
}

float MapVolume(uint16_t siteVolume)
{
    return static_cast<float>(siteVolume) / 100.0f;
}

// Returns 1 without writing once the site has asked to abort, otherwise 0 after handing the block
// to the site.
int32_t WriteAudioCallback(const void* data, uint32_t byteCount, void* context)
{
    auto* site = static_cast<ISpTTSEngineSite*>(context);
    if (site->GetActions() & SPVES_ABORT)
        return 1;
    uint32_t written = 0;
    site->Write(data, byteCount, &written);
    return 0;
}

int32_t AddEventCallback(const SAPI_SpeakEvent* event, void* context)
{
    auto* site = static_cast<ISpTTSEngineSite*>(context);
    SPEVENT e{};
    // The event id and parameter type are cut to their low 16 bits to fit the SPEVENT fields; the
    // audio offset passes through unchanged.
    e.eEventId = static_cast<uint16_t>(event->eventId & 0xFFFF);
    e.elParamType = static_cast<uint16_t>(static_cast<uint32_t>(event->paramType) & 0xFFFF);
    e.ulStreamNum = 0;
    e.ullAudioStreamOffset = event->audioOffset;
    e.wParam = static_cast<uintptr_t>(event->wParam);
    e.lParam = static_cast<intptr_t>(static_cast<uintptr_t>(event->lParam));
    return site->AddEvents(&e, 1);
}

bool IsAbortedCallback(void* context)
{
    auto* site = static_cast<ISpTTSEngineSite*>(context);
    return (site->GetActions() & SPVES_ABORT) != 0;
}

// ---------------------------------------------------------------------------

HRESULT CTTSEngObj::Create(const BridgeApi& bridge, IUnknown* outer, IUnknown** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // The non-throwing form turns a failed allocation into an HRESULT, as COM callers expect,
    // rather than an exception.
    auto* obj = new (std::nothrow) CTTSEngObj(bridge, outer);
    if (obj == nullptr)
        return E_OUTOFMEMORY;
    *out = &obj->inner_;  // the creation reference
    return S_OK;
}

// Without an outer object, outer_ points at inner_, so the interface methods can forward to outer_
// with no test for aggregation.
CTTSEngObj::CTTSEngObj(const BridgeApi& bridge, IUnknown* outer)
    : bridge_(bridge), outer_(outer != nullptr ? outer : &inner_)
{
    lockModule();
    if (bridge_.NewHandler != nullptr)
        bridge_.NewHandler(&handler_);
}

CTTSEngObj::~CTTSEngObj()
{
    // The handler goes back to the bridge while the module lock is still held. Once the lock is
    // dropped, canUnloadNow may answer S_OK, and a detach would close the bridge library.
    if (bridge_.FreeHandler != nullptr)
        bridge_.FreeHandler(handler_);
    handler_ = nullptr;
    unlockModule();
    internalName_.clear();
    if (token_ != nullptr)
        token_->Release();
    token_ = nullptr;
}

HRESULT CTTSEngObj::InnerUnknown::QueryInterface(const GUID& iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // IUnknown yields this inner object, never the engine's interfaces, because it is the identity
    // an outer object holds on to.
    if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(this);
    } else if (iid == IID_ISpTTSEngine) {
        *out = static_cast<ISpTTSEngine*>(owner_);
    } else if (iid == IID_ISpObjectWithToken) {
        *out = static_cast<ISpObjectWithToken*>(owner_);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counted through the pointer being returned: the inner unknown raises this object's own
    // count, while an engine interface forwards to outer_ and so counts on the outer object when
    // aggregated.
    static_cast<IUnknown*>(*out)->AddRef();
    return S_OK;
}

uint32_t CTTSEngObj::InnerUnknown::AddRef()
{
    return ++owner_->refs_;
}

uint32_t CTTSEngObj::InnerUnknown::Release()
{
    // The result is kept in a local because deleting the owner also destroys this inner object,
    // which is its member.
    const uint32_t left = --owner_->refs_;
    if (left == 0)
        delete owner_;
    return left;
}

HRESULT CTTSEngObj::QueryInterface(const GUID& iid, void** out)
{
    // Forwarding to outer_ gives clients of an aggregated engine the outer object's interfaces and
    // identity.
    return outer_->QueryInterface(iid, out);
}

uint32_t CTTSEngObj::AddRef()
{
    return outer_->AddRef();
}

uint32_t CTTSEngObj::Release()
{
    return outer_->Release();
}

HRESULT CTTSEngObj::SetObjectToken(ISpObjectToken* token)
{
    if (token == nullptr)
        return E_INVALIDARG;
    // A token can be set only once; a second call fails and leaves the first token and voice name
    // in place.
    if (token_ != nullptr)
        return SPERR_ALREADY_INITIALIZED;
    // This reference is released in the destructor.
    token->AddRef();
    token_ = token;

    char16_t* value = nullptr;
    // A token without an internal name is still accepted: the voice becomes "default", and no last
    // voice is recorded. CoTaskMemFree accepts null, so both cases share the call.
    if (FAILED(token->GetStringValue(u"internal-name", &value)) || value == nullptr) {
        CoTaskMemFree(value);
        internalName_ = "default";
        return S_OK;
    }
    const std::u16string wide(value);
    CoTaskMemFree(value);
    internalName_ = StringUtils::wstring_to_stringUTF8(wide);
    if (internalName_ != "link") {
        // The result is not needed: the setting only remembers the last voice.
        try {
            const std::string path = talvex::known_folders::roamingAppDataDir() + "/Talvex-runtime.ini";
            talvex::profile::writePrivateProfileString("general", "last-voice", internalName_, path);
        } catch (const std::exception&) {
        }
    }
    return S_OK;
}

HRESULT CTTSEngObj::GetObjectToken(ISpObjectToken** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = token_;
    // With no token set, the caller gets null and S_FALSE, which still passes a SUCCEEDED test.
    if (token_ == nullptr)
        return S_FALSE;
    token_->AddRef();
    return S_OK;
}

// The requested format is ignored and one fixed format is offered. The structure comes from
// CoTaskMemAlloc, and the caller must free it with CoTaskMemFree.
HRESULT CTTSEngObj::GetOutputFormat(const GUID*, const WAVEFORMATEX*, GUID* outFormatId, WAVEFORMATEX** outFormat)
{
    if (outFormatId == nullptr || outFormat == nullptr)
        return E_INVALIDARG;
    auto* wf = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    *outFormat = wf;
    if (wf == nullptr) {
        *outFormatId = GUID_NULL;
        return E_OUTOFMEMORY;
    }
    wf->wFormatTag = WAVE_FORMAT_PCM;
    wf->nChannels = 1;
    wf->nSamplesPerSec = 22050;
    // These fields must agree: one channel of 16 bits makes a 2-byte block, and 22050 blocks a
    // second make 44100 bytes.
    wf->nAvgBytesPerSec = 44100;
    wf->nBlockAlign = 2;
    wf->wBitsPerSample = 16;
    wf->cbSize = 0;
    *outFormatId = SPDFID_WaveFormatEx;
    return S_OK;
}

HRESULT CTTSEngObj::Speak(uint32_t, const GUID&, const WAVEFORMATEX*, const SPVTEXTFRAG* fragments,
                          ISpTTSEngineSite* site)
{
    if (site == nullptr || fragments == nullptr)
        return E_INVALIDARG;
    // The site's rate and volume are read only when it flags them, and the members keep the last
    // values for later requests. Until then they are 0 and 100, which leave speed and loudness at
    // 1.0.
    if (site->GetActions() & SPVES_RATE) {
        site->GetRate(&siteRate_);
        diag("[site] GetRate: %d\n", static_cast<int>(siteRate_));
    }
    if (site->GetActions() & SPVES_VOLUME) {
        site->GetVolume(&siteVolume_);
        diag("[site] GetVolume: %d\n", static_cast<int>(siteVolume_));
    }
    const JoinedText joined = JoinTextFragments(fragments);

    SAPI_SpeakCallbacks callbacks{};
    callbacks.context = site;
    callbacks.writeAudio = WriteAudioCallback;
    callbacks.addEvent = AddEventCallback;
    callbacks.isAborted = IsAbortedCallback;

    // Summed in 64 bits: the site's rate is the application's number.
    const int64_t sum = static_cast<int64_t>(joined.rateAdjust) + siteRate_;
    // Clamping before the narrowing cast keeps a huge sum from wrapping to the other sign:
    // INT32_MAX + 10 becomes INT32_MAX, which MapRate holds to 20, a factor of 5.0.
    const float rate = MapRate(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    const float volume = MapVolume(siteVolume_);

    const std::string voice = internalName_;  // NUL-terminated copy
    if (bridge_.Speak != nullptr)
        bridge_.Speak(handler_, voice.c_str(), joined.text.c_str(), 0, static_cast<int32_t>(joined.text.size()),
                      rate, volume, &callbacks);
    return S_OK;
}

}  // namespace voxcom
