// The speech engine object against a recording bridge and a scripted site:
// fragment joining, rate and volume mapping, callbacks, tokens, format, COM
// identity and lifetime.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CTTSEngObj.h"
#include "ModuleState.h"
#include "TokenObject.h"
#include "profile.h"

namespace fs = std::filesystem;
using namespace voxcom;

namespace {

// Voice and text are copied into strings, so a test can check them after Speak has returned, when
// the pointers the bridge received may no longer be valid.
struct SpeakCall {
    Handler* handler;
    std::string voice;
    std::u16string text;
    int32_t textOffset;
    int32_t textLength;
    float rate;
    float volume;
};

// Global because the bridge functions are lambdas without captures and have no other way to reach
// it. SetUp replaces the whole record, which also drops a duringSpeak left by an earlier test that
// refers to that test's locals.
struct Recorder {
    int newHandlers = 0;
    int freedHandlers = 0;
    std::vector<SpeakCall> speaks;
    // What the fake bridge does inside sapi_Speak with the callbacks.
    std::function<void(const SAPI_SpeakCallbacks*)> duringSpeak;
} g_rec;

// An arbitrary non-null address that is compared but not dereferenced here; it shows that the
// engine passes on the handler it was given.
Handler* const kHandler = reinterpret_cast<Handler*>(0x5150);

// Fills in all six bridge functions. Results are fixed at success, and what the engine does with
// the bridge is read back from g_rec.
BridgeApi recordingBridge()
{
    BridgeApi api;
    api.GetConfiguration = []() -> const SAPI_Configuration* { return nullptr; };
    api.Initialize = [](const char16_t*) { return 0; };
    api.Finalize = []() {};
    api.NewHandler = [](Handler** out) {
        ++g_rec.newHandlers;
        *out = kHandler;
    };
    api.FreeHandler = [](Handler* h) {
        EXPECT_EQ(h, kHandler);
        ++g_rec.freedHandlers;
    };
    api.Speak = [](Handler* h, const char* voice, const char16_t* text, int32_t offset, int32_t length, float rate,
                   float volume, const SAPI_SpeakCallbacks* cb) -> int32_t {
        // The text is copied up to its terminating null and the length is stored separately, so a
        // test can check that the two agree. The call is recorded before duringSpeak runs, so the
        // callback script can already see it.
        g_rec.speaks.push_back({h, voice, text, offset, length, rate, volume});
        // Most tests leave this unset, and calling an empty std::function throws.
        if (g_rec.duringSpeak)
            g_rec.duringSpeak(cb);
        return 0;
    };
    return api;
}

// A site whose GetActions answers from a script (one entry per call, then
// the last entry forever) and which records writes and events.
class ScriptedSite final : public ISpTTSEngineSite {
public:
    // Must hold at least one entry, because GetActions indexes with size() - 1. The default single
    // 0 reports no change and no stop.
    std::vector<uint32_t> actions{0};
    size_t actionCalls = 0;
    int32_t rate = 0;
    uint16_t volume = 100;
    std::string written;
    std::vector<SPEVENT> events;

    HRESULT QueryInterface(const GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t GetActions() override
    {
        // With {SPVES_RATE, SPVES_VOLUME, 0} the calls take indexes 0, 1 and 2; the fourth call
        // has min(3, 2) = 2 and repeats the final 0. actionCalls keeps counting, so a test that
        // swaps the script resets it to start from the first entry.
        const size_t i = std::min(actionCalls++, actions.size() - 1);
        return actions[i];
    }
    HRESULT GetRate(int32_t* r) override
    {
        *r = rate;
        return S_OK;
    }
    HRESULT GetVolume(uint16_t* v) override
    {
        *v = volume;
        return S_OK;
    }
    HRESULT Write(const void* data, uint32_t bytes, uint32_t* done) override
    {
        // Appends by byte count, so audio containing zero bytes is kept whole.
        written.append(static_cast<const char*>(data), bytes);
        if (done)
            *done = bytes;
        return S_OK;
    }
    HRESULT AddEvents(const SPEVENT* e, uint32_t count) override
    {
        events.insert(events.end(), e, e + count);
        // A distinctive result, so the callback test can tell that addEvent returns the site's own
        // answer and not a fixed success code.
        return 0x1234;
    }
};

struct Frag {
    SPVACTIONS action;
    uint32_t offset;
    std::u16string text;
    int32_t rateAdj = 0;
};

// Builds a linked fragment list over texts that live as long as the vector.
struct FragList {
    // Both vectors get their full size before any pointer is taken. Growing them inside the loop
    // could move the elements and leave pTextStart and pNext pointing at freed memory.
    explicit FragList(const std::vector<Frag>& wanted) : texts(wanted.size()), frags(wanted.size())
    {
        for (size_t i = 0; i < wanted.size(); ++i) {
            texts[i] = wanted[i].text;
            frags[i] = SPVTEXTFRAG{};
            frags[i].State.eAction = wanted[i].action;
            frags[i].State.RateAdj = wanted[i].rateAdj;
            frags[i].pTextStart = texts[i].data();
            frags[i].ulTextLen = static_cast<uint32_t>(texts[i].size());
            frags[i].ulTextSrcOffset = wanted[i].offset;
            // The last fragment keeps the null pNext of its zero initialisation, which ends the
            // list.
            if (i + 1 < wanted.size())
                frags[i].pNext = &frags[i + 1];
        }
    }
    const SPVTEXTFRAG* head() const { return frags.empty() ? nullptr : frags.data(); }
    std::vector<std::u16string> texts;
    std::vector<SPVTEXTFRAG> frags;
};

// Every test starts with one engine object, held through two interfaces, and an empty settings
// folder. The token tests rely on no token having been set on it.
class EngineObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to precede Create: making the engine calls NewHandler, and that call must be counted
        // in the new record.
        g_rec = Recorder{};
        char pattern[] = "/tmp/voxcom-engine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("TALVEX_ROAMING_DIR", folder.c_str(), 1);
        IUnknown* unknown = nullptr;
        ASSERT_EQ(CTTSEngObj::Create(bridge, nullptr, &unknown), S_OK);
        ASSERT_EQ(unknown->QueryInterface(IID_ISpTTSEngine, reinterpret_cast<void**>(&engine)), S_OK);
        ASSERT_EQ(unknown->QueryInterface(IID_ISpObjectWithToken, reinterpret_cast<void**>(&withToken)), S_OK);
        // Drops the creation reference, so the object now lives by engine and withToken alone and
        // goes away when a test releases both.
        unknown->Release();
    }
    void TearDown() override
    {
        // Null either because SetUp stopped early or because a test released the interface itself
        // and cleared the pointer.
        if (withToken)
            withToken->Release();
        if (engine)
            engine->Release();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // The caller owns the one reference of the returned token and must release it, also after
    // handing it to SetObjectToken, which takes its own.
    ISpObjectToken* token(std::map<std::string, std::string> values)
    {
        voicetokens::VoiceToken t{"Test", {}};
        for (auto& [k, v] : values)
            t.attributes[k] = v;
        return createTokenObject(t);
    }
    std::string runtimeIni() const { return folder + "/Talvex-runtime.ini"; }

    // A member of the fixture, so it outlives the engine objects, which are released at the latest
    // in TearDown.
    BridgeApi bridge = recordingBridge();
    std::string folder;
    ISpTTSEngine* engine = nullptr;
    ISpObjectWithToken* withToken = nullptr;
};

// Joined text is padded so that each spoken fragment starts at its source offset. The rate
// adjustment comes from the last Speak or SpellOut fragment and is 0 when there is none.
TEST(JoinTextFragments, KeepsEachSpokenFragmentAtItsSourceOffset)
{
    struct Case {
        const char* name;
        std::vector<Frag> frags;
        std::u16string text;
        int32_t rateAdjust;
    };
    // Worked rows: "Hello" ends at 5 and "you" belongs at 10, so five spaces go between them. "XY"
    // belongs at 2, but six characters are already there, so it is appended directly and its
    // offset is not kept. The bookmark at 3 leaves no trace, and "two" follows nine spaces, at 12.
    const std::vector<Case> cases = {
        {"gap becomes spaces", {{SPVA_Speak, 0, u"Hello"}, {SPVA_Speak, 10, u"you"}}, u"Hello     you", 0},
        {"leading offset", {{SPVA_Speak, 7, u"Hi"}}, u"       Hi", 0},
        {"bookmark adds nothing",
         {{SPVA_Speak, 0, u"One", 2}, {SPVA_Bookmark, 3, u"mark"}, {SPVA_Speak, 12, u"two", -3}},
         u"One         two",
         -3},
        {"overlap appends without spaces", {{SPVA_Speak, 0, u"abcdef"}, {SPVA_Speak, 2, u"XY"}}, u"abcdefXY", 0},
        {"spell-out joins like speak", {{SPVA_Speak, 0, u"A"}, {SPVA_SpellOut, 2, u"BC", 4}}, u"A BC", 4},
        {"only unspoken fragments",
         {{SPVA_Silence, 0, u""}, {SPVA_Pronounce, 0, u"x", 5}, {SPVA_Section, 3, u"y"}},
         u"",
         0},
        {"last spoken rate counts", {{SPVA_Speak, 0, u"a", 3}, {SPVA_Speak, 1, u"b", -7}, {SPVA_Silence, 2, u"", 9}},
         u"ab",
         -7},
    };
    for (const Case& c : cases) {
        FragList list(c.frags);
        const JoinedText j = JoinTextFragments(list.head());
        EXPECT_EQ(j.text, c.text) << c.name;
        EXPECT_EQ(j.rateAdjust, c.rateAdjust) << c.name;
    }
}

TEST(JoinTextFragments, LogsEveryFragmentWithItsState)
{
    FragList list({{SPVA_Bookmark, 4, u"bm"}, {SPVA_Speak, 9, u"Shalom"}});
    // Set on the second fragment alone, so one log shows both forms: the text of a category, and
    // (null) for the first fragment, whose context pointers are all null.
    const_cast<SPVTEXTFRAG&>(list.frags[1]).State.Context.pCategory = u"cat";
    testing::internal::CaptureStdout();
    JoinTextFragments(list.head());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[frag] eAction: 3, PitchAdj.MiddleAdj: 0, PitchAdj.RangeAdj: 0, EmphAdj: 0, RateAdj: 0, "
                       "Volume: 0, ulTextSrcOffset: 4, ulTextLen: 2, pCategory: (null), pBefore: (null), "
                       "pAfter: (null)\n[frag] text: bm\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ulTextSrcOffset: 9, ulTextLen: 6, pCategory: cat,"), std::string::npos) << out;
    EXPECT_NE(out.find("[frag] text: Shalom\n"), std::string::npos) << out;
}

TEST(MapRate, FollowsTheScaleAndStaysPositive)
{
    struct Case {
        int32_t d;
        float rate;
    };
    // The slope differs by sign: d = 5 gives 1 + 5 * 0.2 = 2.0, while d = -5 gives 1 - 5 * 0.07 =
    // 0.65. Below -10 the rate is held at 0.3, above 20 at 5.0.
    const Case cases[] = {{-10, 0.3f}, {-5, 0.65f}, {-1, 0.93f}, {0, 1.0f},  {1, 1.2f},   {5, 2.0f},
                          {10, 3.0f},  {20, 5.0f},  {30, 5.0f},  {-15, 0.3f}, {-20, 0.3f}, {-1000, 0.3f},
                          {1000, 5.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(MapRate(c.d), c.rate, 1e-5) << "d=" << c.d;
    // Without the lower hold the rate would turn negative from d = -15 on, where 1 - 15 * 0.07 =
    // -0.05.
    for (int d = -100; d <= 100; ++d)
        EXPECT_GT(MapRate(d), 0.0f) << d;
}

// The site's rate and the fragment's adjustment are added before mapping: 3 + -8 = -5 gives 0.65.
// Volume is the site's value divided by 100, so 50 becomes 0.5.
TEST_F(EngineObjectTest, SpeakMapsSiteAndFragmentRateAndVolume)
{
    struct Case {
        int32_t siteRate;
        int32_t rateAdj;
        uint16_t siteVolume;
        float rate;
        float volume;
    };
    const Case cases[] = {
        {3, -8, 100, 0.65f, 1.0f}, {10, 10, 50, 5.0f, 0.5f}, {0, 0, 0, 1.0f, 0.0f},
        {-10, -10, 100, 0.3f, 1.0f},  // d = -20 would be -0.4 unheld
        {0, 5, 400, 2.0f, 4.0f},      // site volume / 100, also beyond the scale
        {15, 10, 100, 5.0f, 1.0f},    // d = 25 is held at 20
    };
    for (const Case& c : cases) {
        ScriptedSite site;
        // The two changes are signalled in separate answers, so the engine has to ask repeatedly
        // before it calls the bridge; one query would miss the volume.
        site.actions = {SPVES_RATE, SPVES_VOLUME, 0};
        site.rate = c.siteRate;
        site.volume = c.siteVolume;
        FragList list({{SPVA_Speak, 0, u"Hello", c.rateAdj}});
        // The recorder lasts across rows, so it is emptied to make speaks[0] the call of this row.
        g_rec.speaks.clear();
        ASSERT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), &site), S_OK);
        ASSERT_EQ(g_rec.speaks.size(), 1u);
        EXPECT_NEAR(g_rec.speaks[0].rate, c.rate, 1e-5) << c.siteRate << "+" << c.rateAdj;
        EXPECT_NEAR(g_rec.speaks[0].volume, c.volume, 1e-5) << c.siteVolume;
    }
}

TEST_F(EngineObjectTest, SiteRateAndVolumePersistUntilTheSiteSignalsAChange)
{
    ScriptedSite first;
    // Both flags come in one answer, so the engine must test them as bits and not compare the
    // whole value.
    first.actions = {SPVES_RATE | SPVES_VOLUME, SPVES_RATE | SPVES_VOLUME, 0};
    first.rate = 5;
    first.volume = 30;
    FragList list({{SPVA_Speak, 0, u"a"}});
    testing::internal::CaptureStdout();
    engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), &first);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[site] GetRate: 5\n"), std::string::npos);
    EXPECT_NE(out.find("[site] GetVolume: 30\n"), std::string::npos);

    // Its script is the default 0, so neither getter's value may be picked up. Using -10 and 100
    // would give a rate of 0.3 and a volume of 1.0 instead of the 2.0 and 0.3 kept from the first
    // site.
    ScriptedSite quiet;  // reports no change: the values stay
    quiet.rate = -10;
    quiet.volume = 100;
    engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), &quiet);
    ASSERT_EQ(g_rec.speaks.size(), 2u);
    EXPECT_NEAR(g_rec.speaks[1].rate, 2.0f, 1e-5);
    EXPECT_NEAR(g_rec.speaks[1].volume, 0.3f, 1e-5);
}

TEST_F(EngineObjectTest, SpeakHandsTheJoinedTextAndVoiceToTheBridge)
{
    ISpObjectToken* t = token({{"internal-name", "hila"}});
    ASSERT_EQ(withToken->SetObjectToken(t), S_OK);
    t->Release();
    ScriptedSite site;
    FragList list({{SPVA_Speak, 0, u"Hello"}, {SPVA_Bookmark, 5, u"b"}, {SPVA_Speak, 10, u"you"}});
    ASSERT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), &site), S_OK);
    ASSERT_EQ(g_rec.speaks.size(), 1u);
    const SpeakCall& call = g_rec.speaks[0];
    EXPECT_EQ(call.handler, kHandler);
    EXPECT_EQ(call.voice, "hila");
    EXPECT_EQ(call.text, u"Hello     you");
    EXPECT_EQ(call.textOffset, 0);
    // Length of the joined text and not of the spoken fragments: 5 characters, 5 spaces and 3
    // characters.
    EXPECT_EQ(call.textLength, 13);

    // Nothing spoken: the bridge still gets the (empty) request.
    FragList silent({{SPVA_Silence, 0, u""}});
    ASSERT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, silent.head(), &site), S_OK);
    ASSERT_EQ(g_rec.speaks.size(), 2u);
    EXPECT_EQ(g_rec.speaks[1].text, u"");
    EXPECT_EQ(g_rec.speaks[1].textLength, 0);

    // A null fragment list is an error, unlike a list with nothing to speak. Neither this call nor
    // the one with a null site reaches the bridge, as the unchanged count shows.
    EXPECT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, nullptr, &site), E_INVALIDARG);
    EXPECT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), nullptr), E_INVALIDARG);
    EXPECT_EQ(g_rec.speaks.size(), 2u);
}

TEST_F(EngineObjectTest, CallbacksCarryAudioEventsAndStops)
{
    ScriptedSite site;
    site.actions = {0};
    // Runs inside engine->Speak, on the callbacks the engine built for this call, so the site
    // captured by reference is still alive.
    g_rec.duringSpeak = [&](const SAPI_SpeakCallbacks* cb) {
        // The context must be the address of the ISpTTSEngineSite interface, so the expected
        // pointer is converted to that type before it becomes void*.
        EXPECT_EQ(cb->context, static_cast<void*>(static_cast<ISpTTSEngineSite*>(&site)));
        SAPI_SpeakEvent e{};
        e.eventId = 5;
        e.paramType = 0x10000;  // only the low 16 bits count
        // Needs more than 32 bits: an offset cut to 32 would arrive as 2.
        e.audioOffset = 0x1'0000'0002ull;
        e.wParam = 5;
        e.lParam = 0xFFFFFFF0u;  // zero-extended
        EXPECT_EQ(cb->addEvent(&e, cb->context), 0x1234);
        EXPECT_FALSE(cb->isAborted(cb->context));
        EXPECT_EQ(cb->writeAudio("\x01\x02\x03\x04", 4, cb->context), 0);
        // From here each GetActions call answers abort, as if the listener had stopped the speech
        // halfway through the audio.
        site.actions = {SPVES_ABORT};
        site.actionCalls = 0;
        EXPECT_TRUE(cb->isAborted(cb->context));
        // Once stopped, writeAudio returns 1 and passes nothing on, so site.written holds just the
        // four bytes sent before.
        EXPECT_EQ(cb->writeAudio("\x05\x06", 2, cb->context), 1);
    };
    FragList list({{SPVA_Speak, 0, u"Hello"}});
    ASSERT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, list.head(), &site), S_OK);
    EXPECT_EQ(site.written, std::string("\x01\x02\x03\x04"));
    ASSERT_EQ(site.events.size(), 1u);
    const SPEVENT& ev = site.events[0];
    EXPECT_EQ(ev.eEventId, SPEI_WORD_BOUNDARY);
    // 0x10000 cut to its low 16 bits leaves 0.
    EXPECT_EQ(ev.elParamType, 0);
    EXPECT_EQ(ev.ulStreamNum, 0u);
    EXPECT_EQ(ev.ullAudioStreamOffset, 0x1'0000'0002ull);
    EXPECT_EQ(ev.wParam, 5u);
    // Sign extension would have produced 0xFFFFFFFFFFFFFFF0 here.
    EXPECT_EQ(static_cast<uint64_t>(ev.lParam), 0xFFFFFFF0ull);
}

// The token's internal-name becomes the voice and is written as last-voice. "link" is used as the
// voice but not written, and a token without internal-name gives "default", also without touching
// the file.
TEST_F(EngineObjectTest, TokenNamesTheVoiceAndRemembersTheLastOne)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        std::string voice;
        std::string lastVoice;  // empty: not written
    };
    const std::vector<Case> cases = {
        {"internal name", {{"internal-name", "ayelet"}}, "ayelet", "ayelet"},
        {"UTF-8 name", {{"internal-name", "\xD7\xA9\xD7\x99"}}, "\xD7\xA9\xD7\x99", "\xD7\xA9\xD7\x99"},
        {"link is not remembered", {{"internal-name", "link"}}, "link", ""},
        {"no internal name", {{"Name", "x"}}, "default", ""},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Removing the file lets the check at the end of the row tell "not written" from a value
        // left by the row before.
        fs::remove(runtimeIni(), ec);
        // Each row needs an engine of its own, because a token can be set just once per object.
        IUnknown* unknown = nullptr;
        ASSERT_EQ(CTTSEngObj::Create(bridge, nullptr, &unknown), S_OK);
        ISpObjectWithToken* wt = nullptr;
        ASSERT_EQ(unknown->QueryInterface(IID_ISpObjectWithToken, reinterpret_cast<void**>(&wt)), S_OK);
        ISpObjectToken* t = token(c.values);
        EXPECT_EQ(wt->SetObjectToken(t), S_OK) << c.name;
        EXPECT_EQ(static_cast<CTTSEngObj*>(wt)->internalVoiceName(), c.voice) << c.name;
        const std::string last = talvex::profile::getPrivateProfileString("general", "last-voice", "", runtimeIni());
        EXPECT_EQ(last, c.lastVoice) << c.name;
        EXPECT_EQ(fs::exists(runtimeIni()), !c.lastVoice.empty()) << c.name;
        t->Release();
        wt->Release();
        unknown->Release();
    }
}

TEST_F(EngineObjectTest, TokenIsSetOnceAndHandedBackWithAReference)
{
    ISpObjectToken* out = reinterpret_cast<ISpObjectToken*>(0x1);
    EXPECT_EQ(withToken->GetObjectToken(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(withToken->GetObjectToken(nullptr), E_POINTER);
    EXPECT_EQ(withToken->SetObjectToken(nullptr), E_INVALIDARG);

    ISpObjectToken* first = token({{"internal-name", "one"}});
    ISpObjectToken* second = token({{"internal-name", "two"}});
    EXPECT_EQ(withToken->SetObjectToken(first), S_OK);
    // A second token is refused and changes nothing: the voice stays "one" and the first token is
    // still the one handed back.
    EXPECT_EQ(withToken->SetObjectToken(second), SPERR_ALREADY_INITIALIZED);
    EXPECT_EQ(static_cast<CTTSEngObj*>(withToken)->internalVoiceName(), "one");
    ASSERT_EQ(withToken->GetObjectToken(&out), S_OK);
    EXPECT_EQ(out, first);
    // Caller, engine and GetObjectToken each hold one reference.
    EXPECT_EQ(first->AddRef(), 4u);
    // Undoes the AddRef that was made merely to read the count.
    first->Release();
    out->Release();
    // Reaching 0 proves that the refused SetObjectToken kept no reference to this token.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(first->Release(), 1u);  // the engine's own remains
}

TEST_F(EngineObjectTest, OutputFormatIs22050Hz16BitMono)
{
    GUID id = GUID_NULL;
    WAVEFORMATEX* wf = nullptr;
    ASSERT_EQ(engine->GetOutputFormat(nullptr, nullptr, &id, &wf), S_OK);
    ASSERT_NE(wf, nullptr);
    EXPECT_EQ(id, SPDFID_WaveFormatEx);
    EXPECT_EQ(wf->wFormatTag, 1);
    EXPECT_EQ(wf->nChannels, 1);
    EXPECT_EQ(wf->nSamplesPerSec, 22050u);
    // 22050 samples of 2 bytes each on one channel make 44100 bytes per second.
    EXPECT_EQ(wf->nAvgBytesPerSec, 44100u);
    EXPECT_EQ(wf->nBlockAlign, 2);
    EXPECT_EQ(wf->wBitsPerSample, 16);
    EXPECT_EQ(wf->cbSize, 0);
    // The engine allocates the format block and the caller frees it, with the COM task allocator.
    CoTaskMemFree(wf);
    // Both output pointers are required, whereas the two arguments for a requested format may be
    // null, as in the successful call above.
    EXPECT_EQ(engine->GetOutputFormat(nullptr, nullptr, nullptr, &wf), E_INVALIDARG);
    EXPECT_EQ(engine->GetOutputFormat(nullptr, nullptr, &id, nullptr), E_INVALIDARG);
}

TEST_F(EngineObjectTest, IdentityAndLifetime)
{
    EXPECT_EQ(g_rec.newHandlers, 1);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(engine->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(withToken->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);  // one identity
    a->Release();
    b->Release();
    void* other = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(engine->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Taken while the engine is alive, so its own share is included and must be gone after the
    // last release.
    const long locks = moduleLockCount();
    withToken->Release();
    // Cleared so that TearDown does not release the interface again.
    withToken = nullptr;
    // One interface is still held, so the object and its bridge handler have to remain.
    EXPECT_EQ(g_rec.freedHandlers, 0);
    engine->Release();
    engine = nullptr;
    EXPECT_EQ(g_rec.freedHandlers, 1);
    EXPECT_EQ(moduleLockCount(), locks - 1);
}

// An outer object that answers its own identity and counts its references.
class Outer final : public IUnknown {
public:
    // Starts at 1 for the test's own hold. The object is on the stack, so Release just counts and
    // deletes nothing.
    int refs = 1;
    HRESULT QueryInterface(const GUID&, void** out) override
    {
        *out = this;
        ++refs;
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
};

// References taken through the engine interface are counted by the outer object, while inner keeps
// a separate count that alone decides when the engine is destroyed.
TEST_F(EngineObjectTest, AggregatedObjectDelegatesToItsOuter)
{
    Outer outer;
    IUnknown* inner = nullptr;
    ASSERT_EQ(CTTSEngObj::Create(bridge, &outer, &inner), S_OK);
    ISpTTSEngine* eng = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_ISpTTSEngine, reinterpret_cast<void**>(&eng)), S_OK);
    const int before = outer.refs;  // the engine interface's reference went to the outer
    IUnknown* viaEngine = nullptr;
    eng->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&viaEngine));
    EXPECT_EQ(viaEngine, &outer);
    EXPECT_EQ(outer.refs, before + 1);
    // Two releases through the same pointer: one for eng and one for viaEngine, since both
    // references are counted in the outer. That makes before + 1 - 2 = before - 1.
    eng->Release();
    eng->Release();
    EXPECT_EQ(outer.refs, before - 1);
    // The outer's count has no effect on the engine's life: its handler stays until inner is
    // released. The fixture's own engine is still held too, so the 1 that follows belongs to this
    // object.
    EXPECT_EQ(g_rec.freedHandlers, 0);
    EXPECT_EQ(inner->Release(), 0u);  // the creation reference: the object goes
    EXPECT_EQ(g_rec.freedHandlers, 1);
}

}  // namespace
