// The library's load-time binding of the bridge (attach), its unload and its
// entry points, with stand-in bridges and the real libvoxbridge placed beside
// a voice-object file in a temporary folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CTTSEngObj.h"
#include "ModuleState.h"
#include "StringUtils.h"

namespace fs = std::filesystem;
using namespace voxcom;

namespace {

// The fixture reads this record through a pointer it casts from the fake bridge's fakebridge_state
// function. The field order and types must therefore match those the fake library was built with,
// or the counts and strings are read from the wrong offsets.
struct FakeBridgeState {
    int initializeCalls = 0;
    int finalizeCalls = 0;
    // Held apart from logTarget because a null target and an empty one are different results:
    // use_console=yes is expected to give null, no log at all an empty string.
    bool logTargetNull = false;
    std::u16string logTarget;
    std::string cwdAtInitialize;
};

std::string fakeBridge(bool partial)
{
    return std::string(TALVEX_BINARY_DIR) + "/tests/voxcom_fakes/" +
           (partial ? "libvoxcom_test_bridge_partial.so" : "libvoxcom_test_bridge.so");
}

std::string cwd()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? buf : "";
}

// Gives each test its own folder with module/ for the voxcom file and roaming/ for the settings.
// No bridge is placed there, so a test picks one with placeBridge, or leaves it out to see attach
// fail.
class AttachTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/voxcom-attach-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Symbolic links in the path are resolved here because getcwd reports the resolved folder;
        // otherwise the comparison with cwdAtInitialize could fail where /tmp is itself a link.
        folder = fs::canonical(pattern).string();
        fs::create_directories(folder + "/module");
        fs::create_directories(folder + "/roaming");
        setenv("TALVEX_ROAMING_DIR", (folder + "/roaming").c_str(), 1);
        modulePath = folder + "/module/libvoxcom.so";
        std::ofstream(modulePath) << "stand-in for the module file";
    }
    void TearDown() override
    {
        // Detaching comes before dropping the fixture's own reference and deleting the folder, so
        // the bridge is finalised while its code is still mapped. Tests that failed to attach or
        // have already detached also pass through here.
        detach();
        if (bridgeRef != nullptr)
            dlclose(bridgeRef);
        // The error_code overload reports a failed removal here instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    void placeBridge(const std::string& from)
    {
        fs::create_symlink(from, folder + "/module/libvoxbridge.so");
    }
    void settings(const std::string& text)
    {
        std::ofstream(folder + "/roaming/Talvex.ini") << text;
    }
    // Attaches with standard output captured; returns the result.
    bool attachCaptured(std::string& out)
    {
        testing::internal::CaptureStdout();
        const bool ok = attach(modulePath);
        out = testing::internal::GetCapturedStdout();
        return ok;
    }
    // Keeps the loaded stand-in bridge alive past detach and reads its record.
    FakeBridgeState* fakeState()
    {
        // RTLD_NOLOAD yields a handle only when the library is already in the process, so this has
        // to run while attached, and null means attach did not load this file. A successful call
        // adds a reference, which is taken once and reused until bridgeRef is cleared.
        if (bridgeRef == nullptr)
            bridgeRef = dlopen((folder + "/module/libvoxbridge.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (bridgeRef == nullptr)
            return nullptr;
        auto fn = reinterpret_cast<FakeBridgeState* (*)()>(dlsym(bridgeRef, "fakebridge_state"));
        return fn ? fn() : nullptr;
    }

    std::string folder;
    std::string modulePath;
    // Owned by the fixture: whoever closes it early must also set it to null, or TearDown closes
    // it a second time.
    void* bridgeRef = nullptr;
};

// Each row runs a full attach and detach against a newly loaded bridge. Only the exact value yes
// under [general] counts, and use_console=yes wins over the log file.
TEST_F(AttachTest, SettingsChooseTheBridgeLogTarget)
{
    struct Case {
        const char* name;
        const char* ini;  // null: no settings file
        bool nullTarget;
        bool logFile;  // else an empty target
    };
    const Case cases[] = {
        {"no settings file", nullptr, false, false},
        {"log enabled", "[general]\nlog_enabled=yes\n", false, true},
        {"both yes: console wins", "[general]\nlog_enabled=yes\nuse_console=yes\n", true, false},
        {"capitals are not yes", "[general]\nlog_enabled=YES\n", false, false},
        {"other section", "[other]\nlog_enabled=yes\n", false, false},
        {"console only", "[general]\nuse_console=yes\n", true, false},
    };
    placeBridge(fakeBridge(false));
    for (const Case& c : cases) {
        std::error_code ec;
        // The settings of the previous row must go first, since a row with a null ini expects no
        // file at all. In the first row there is nothing to remove, which the error_code overload
        // tolerates.
        fs::remove(folder + "/roaming/Talvex.ini", ec);
        if (c.ini)
            settings(c.ini);
        std::string out;
        ASSERT_TRUE(attachCaptured(out)) << c.name << "\n" << out;
        FakeBridgeState* st = fakeState();
        ASSERT_NE(st, nullptr);
        // Also shows that the bridge was loaded afresh: a library left over from the previous row
        // would already have counted one call and would now show 2.
        EXPECT_EQ(st->initializeCalls, 1) << c.name;
        EXPECT_EQ(st->logTargetNull, c.nullTarget) << c.name;
        const std::u16string expected =
            c.logFile ? StringUtils::stringUTF8_to_wstring(folder + "/roaming/Talvex-log.txt") : u"";
        if (!c.nullTarget) {
            EXPECT_EQ(st->logTarget, expected) << c.name;
        }
        detach();
        // The record can still be read after detach because fakeState took its own reference to
        // the library.
        EXPECT_EQ(st->finalizeCalls, 1) << c.name;
        // Gives up the last reference, so the next row starts with new counters; clearing the
        // pointer makes fakeState look the library up again.
        dlclose(bridgeRef);
        bridgeRef = nullptr;
    }
}

TEST_F(AttachTest, BridgeBesideTheModuleLoadsAndTheCurrentFolderIsGivenBack)
{
    placeBridge(fakeBridge(false));
    const std::string before = cwd();
    std::string out;
    ASSERT_TRUE(attachCaptured(out)) << out;
    EXPECT_EQ(cwd(), before);
    FakeBridgeState* st = fakeState();
    ASSERT_NE(st, nullptr);
    // The bridge initialises (and finds its engine program) from voxcom's folder.
    EXPECT_EQ(st->cwdAtInitialize, folder + "/module");
    // Bare name first; found in the current folder, so no full-path attempt.
    EXPECT_EQ(out.rfind("trying to load libvoxbridge.so\nLoadLibrary - ", 0), 0u) << out;
    EXPECT_NE(out.find("LoadLibraryEx2 - ok\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("trying to load /"), std::string::npos) << out;

    EXPECT_TRUE(isAttached());
    GUID expected{};
    // The class and library identifiers differ, so an attach that mixed up the two would fail one
    // of these comparisons.
    ASSERT_EQ(CLSIDFromString(u"{12345678-9ABC-DEF0-1234-56789ABCDEF0}", &expected), S_OK);
    EXPECT_EQ(classId(), expected);
    ASSERT_EQ(CLSIDFromString(u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", &expected), S_OK);
    EXPECT_EQ(libraryId(), expected);
}

TEST_F(AttachTest, MissingBridgeFailsTheAttachAfterBothNames)
{
    const std::string before = cwd();
    std::string out;
    EXPECT_FALSE(attachCaptured(out));
    EXPECT_FALSE(isAttached());
    EXPECT_EQ(cwd(), before);
    const std::string full = folder + "/module/libvoxbridge.so";
    // Moves past each match, so the lines must appear in this order and a repeated text such as
    // "LoadLibrary - failed: " must be found a second time, after the full path was announced.
    size_t at = 0;
    for (const std::string& line :
         {std::string("trying to load libvoxbridge.so\n"), std::string("LoadLibrary - failed: "),
          std::string("LoadLibraryEx1 - failed: "), std::string("LoadLibraryEx2 - failed: "),
          "trying to load " + full + "\n", std::string("LoadLibrary - failed: "),
          std::string("LoadLibraryEx1 - failed: "), std::string("LoadLibraryEx2 - failed: "),
          std::string("unable to load libvoxbridge.so: ")}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << out;
        at = found + line.size();
    }
    // The last line carries the loader's own words for the last failure.
    EXPECT_NE(out.find("cannot open shared object file", at), std::string::npos) << out;
    GUID any{};
    // A non-null start value, so that the null seen afterwards proves getClassObject cleared the
    // output on failure.
    void* factory = reinterpret_cast<void*>(0x1);
    EXPECT_TRUE(FAILED(getClassObject(&any, &IID_IClassFactory, &factory)));
    EXPECT_EQ(factory, nullptr);
}

// This bridge file can be opened, so the failure comes from the lookup of its functions, and the
// message names the one that is absent.
TEST_F(AttachTest, BridgeWithoutAllSixFunctionsFailsTheAttach)
{
    placeBridge(fakeBridge(true));
    std::string out;
    EXPECT_FALSE(attachCaptured(out));
    EXPECT_FALSE(isAttached());
    EXPECT_NE(out.find("libvoxbridge lacks sapi_Speak"), std::string::npos) << out;
    // Nothing of the bridge was called and it is not kept loaded.
    EXPECT_EQ(dlopen((folder + "/module/libvoxbridge.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(AttachTest, EntryPointsServeTheBridgesClass)
{
    placeBridge(fakeBridge(false));
    std::string out;
    ASSERT_TRUE(attachCaptured(out)) << out;
    EXPECT_EQ(test(), 0);
    EXPECT_EQ(canUnloadNow(), S_OK);

    const GUID cls = classId();
    GUID wrong = cls;
    // Flipping one bit gives an identifier that differs from the bridge's class as little as
    // possible, so a partial comparison of Data1 would be caught.
    wrong.Data1 ^= 1;
    void* p = nullptr;
    EXPECT_EQ(getClassObject(&wrong, &IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(&cls, &IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IClassFactory* again = nullptr;
    ASSERT_EQ(getClassObject(&cls, &IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(factory, again);  // cached
    // Two outside references exist at this point; giving back one still leaves the module in use.
    again->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);  // an outside factory reference

    ISpTTSEngine* engine = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISpTTSEngine, reinterpret_cast<void**>(&engine)), S_OK);
    IUnknown* outerless = nullptr;
    // An outer object may be combined only with a request for IUnknown, so asking for ISpTTSEngine
    // here is refused. The engine pointer merely serves as a non-null outer.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(engine), IID_ISpTTSEngine,
                                      reinterpret_cast<void**>(&outerless)),
              CLASS_E_NOAGGREGATION);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);  // the engine object lives
    engine->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);

    ASSERT_EQ(getClassObject(&cls, &IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The lock is taken before the reference is released, so the S_FALSE that follows rests on the
    // lock alone.
    factory->LockServer(true);
    factory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    factory->LockServer(false);  // the cache still holds the factory
    EXPECT_EQ(canUnloadNow(), S_OK);

    // No type library in or beside the module: the loader's failure.
    EXPECT_EQ(registerServer(), TYPE_E_CANTLOADLIBRARY);
    std::ofstream(folder + "/module/libvoxcom.tlb") << "x";
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(unregisterServer(), S_OK);
}

TEST_F(AttachTest, RealBridgeBindsAndSpeaksWithoutAWorkerWithoutCrashing)
{
    placeBridge(std::string(TALVEX_BINARY_DIR) + "/bin/libvoxbridge.so");
    // A worker path inherited from the environment would let the bridge find a voxhost, and the
    // failure path would not be tested.
    unsetenv("TALVEX_VOXHOST_PATH");
    std::string out;
    ASSERT_TRUE(attachCaptured(out)) << out;
    const GUID cls = classId();
    EXPECT_NE(cls, GUID_NULL);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(&cls, &IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    ISpTTSEngine* engine = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ISpTTSEngine, reinterpret_cast<void**>(&engine)), S_OK);
    factory->Release();

    // No voxhost beside the module: the bridge reports its own failure and
    // the engine object still answers S_OK.
    class NullSite final : public ISpTTSEngineSite {
    public:
        HRESULT QueryInterface(const GUID&, void** o) override
        {
            *o = nullptr;
            return E_NOINTERFACE;
        }
        // The site lives on the stack, so its reference counts are constants and nothing is freed
        // through them.
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        uint32_t GetActions() override { return 0; }
        HRESULT GetRate(int32_t* r) override { return *r = 0, S_OK; }
        HRESULT GetVolume(uint16_t* v) override { return *v = 100, S_OK; }
        HRESULT Write(const void*, uint32_t, uint32_t*) override { return S_OK; }
        HRESULT AddEvents(const SPEVENT*, uint32_t) override { return S_OK; }
    } site;
    const std::u16string text = u"Hello.";
    // Zero initialisation leaves pNext null, which ends the fragment list after this one entry.
    SPVTEXTFRAG frag{};
    frag.State.eAction = SPVA_Speak;
    frag.pTextStart = text.data();
    frag.ulTextLen = static_cast<uint32_t>(text.size());
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine->Speak(0, SPDFID_WaveFormatEx, nullptr, &frag, &site), S_OK);
    testing::internal::GetCapturedStdout();
    engine->Release();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

}  // namespace
