// The speech engine object: one per voice instance the speech API creates.
// Joins a speak request's text fragments, maps rate and volume and hands the
// text to the bridge; audio, word events and stop requests come back through
// the callback record on the speaking thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "BridgeApi.h"
#include "speech_api.h"

namespace voxcom {

using namespace speechapi;

// The joined text of a fragment list and the rate adjustment of its last
// spoken fragment (0 when none is spoken). Each spoken fragment's text starts
// at its own source offset while offsets increase; gaps become spaces.
struct JoinedText {
    std::u16string text;
    int32_t rateAdjust = 0;
};
JoinedText JoinTextFragments(const SPVTEXTFRAG* fragments);

// The bridge's speed factor for the sum d of the fragment's and the site's
// rate: 0.3 .. 1 for d in -10 .. 0, then d / 10 * 2 + 1 (3.0 at 10, 5.0 at
// 20). d is held within -10 .. 20, so the factor stays within 0.3 .. 5.0.
float MapRate(int32_t rateSum);
inline constexpr int32_t kMinRateSum = -10;
inline constexpr int32_t kMaxRateSum = 20;
// The bridge's volume factor: site volume / 100 (100 gives 1.0).
float MapVolume(uint16_t siteVolume);

// Bridge callbacks; context is the ISpTTSEngineSite of the current request.
int32_t WriteAudioCallback(const void* data, uint32_t byteCount, void* context);
int32_t AddEventCallback(const SAPI_SpeakEvent* event, void* context);
bool IsAbortedCallback(void* context);

class CTTSEngObj final : public ISpTTSEngine, public ISpObjectWithToken {
public:
    // Creates an object with one reference on the returned IUnknown (the
    // object's own, or its inner unknown when outer is given). Takes a module
    // lock for the object's life. The bridge functions must outlive it.
    static HRESULT Create(const BridgeApi& bridge, IUnknown* outer, IUnknown** out);

    // IUnknown (delegates to the outer object when aggregated)
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // ISpObjectWithToken
    HRESULT SetObjectToken(ISpObjectToken* token) override;
    HRESULT GetObjectToken(ISpObjectToken** out) override;

    // ISpTTSEngine
    HRESULT Speak(uint32_t flags, const GUID& formatId, const WAVEFORMATEX* format, const SPVTEXTFRAG* fragments,
                  ISpTTSEngineSite* site) override;
    HRESULT GetOutputFormat(const GUID* targetFormatId, const WAVEFORMATEX* targetFormat, GUID* outFormatId,
                            WAVEFORMATEX** outFormat) override;

    const std::string& internalVoiceName() const { return internalName_; }

private:
    // The object's own IUnknown: identity and lifetime, never delegated.
    class InnerUnknown final : public IUnknown {
    public:
        explicit InnerUnknown(CTTSEngObj* owner) : owner_(owner) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override;
        uint32_t AddRef() override;
        uint32_t Release() override;

    private:
        CTTSEngObj* owner_;
    };

    CTTSEngObj(const BridgeApi& bridge, IUnknown* outer);
    ~CTTSEngObj();

    const BridgeApi& bridge_;
    InnerUnknown inner_{this};
    IUnknown* outer_;  // not owned: the controlling object, or &inner_
    std::atomic<uint32_t> refs_{1};
    std::mutex criticalSection_;  // kept for the object's life; no method takes it

    ISpObjectToken* token_ = nullptr;  // one reference held
    std::string internalName_;         // UTF-8
    Handler* handler_ = nullptr;       // owned by the bridge
    int32_t siteRate_ = 0;
    uint16_t siteVolume_ = 100;
};

}  // namespace voxcom
