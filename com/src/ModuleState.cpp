// Load-time binding of the bridge, the class factory and the module-wide
// entry points of the voice-object library.
#include "ModuleState.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "CTTSEngObj.h"
#include "Diagnostics.h"
#include "StringUtils.h"
#include "known_folders.h"
#include "profile.h"

namespace voxcom {
namespace {

using namespace speechapi;

// Settings values are read into a buffer of 19 characters.
constexpr size_t kSettingMaxChars = 18;

struct ModuleState {
    std::string ownModulePath;
    void* bridgeModule = nullptr;
    BridgeApi api;
    GUID classId = GUID_NULL;
    GUID libraryId = GUID_NULL;
    bool attached = false;
};

ModuleState& state()
{
    static ModuleState s;
    return s;
}

std::atomic<long> g_lockCount{0};

// dlerror() forgets a message once read; the final "unable to load" line
// repeats the last attempt's.
std::string g_lastLoadError = "not found";

// The last dlopen/dlsym failure as text without trailing white space.
std::string lastErrorText(const char* fallback)
{
    const char* e = dlerror();
    std::string text = e != nullptr ? e : fallback;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

void reportFailure()
{
    g_lastLoadError = lastErrorText("not found");
    diag("failed: %s\n", g_lastLoadError.c_str());
}

// Up to three attempts: the system's search order (RTLD_NOW, then lazy
// binding), then the name resolved against the current folder, which the
// desktop loader searches and the dynamic linker does not.
void* TryLoadLibrary(const std::string& name)
{
    diag("trying to load %s\n", name.c_str());
    diag("LoadLibrary - ");
    dlerror();
    if (void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        diag("ok\n");
        return h;
    }
    reportFailure();

    diag("LoadLibraryEx1 - ");
    if (void* h = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
        diag("ok\n");
        return h;
    }
    reportFailure();

    diag("LoadLibraryEx2 - ");
    const std::string altered = name.find('/') == std::string::npos ? "./" + name : name;
    if (void* h = dlopen(altered.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        diag("ok\n");
        return h;
    }
    reportFailure();
    return nullptr;
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Returns to the folder that was current before the bridge load.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CurrentFolderGuard()
    {
        if (fd_ >= 0) {
            if (::fchdir(fd_) != 0)
                diag("unable to return to the previous current folder: %s\n", std::strerror(errno));
            ::close(fd_);
        }
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

private:
    int fd_;
};

void* LoadVoxBridge(const std::string& ownModulePath)
{
    const std::string folder = folderOf(ownModulePath);
    if (::chdir(folder.c_str()) != 0)
        diag("unable to enter %s: %s\n", folder.c_str(), std::strerror(errno));
    if (void* h = TryLoadLibrary(kBridgeFileName))
        return h;
    const std::string full = (folder == "/" ? std::string() : folder) + "/" + kBridgeFileName;
    if (void* h = TryLoadLibrary(full))
        return h;
    diag("unable to load %s: %s\n", kBridgeFileName, g_lastLoadError.c_str());
    return nullptr;
}

template <typename Fn>
bool lookUp(void* module, const char* name, Fn& slot)
{
    dlerror();
    void* p = dlsym(module, name);
    if (p == nullptr) {
        diag("libvoxbridge lacks %s: %s\n", name, lastErrorText("not exported").c_str());
        return false;
    }
    slot = reinterpret_cast<Fn>(p);
    return true;
}

std::string readSetting(const std::string& iniPath, const char* key)
{
    std::string value = talvex::profile::getPrivateProfileString("general", key, "no", iniPath);
    if (value.size() > kSettingMaxChars)
        value.resize(kSettingMaxChars);
    return value;
}

// ---------------------------------------------------------------------------
// Class factory: created on the first request, cached until detach. The
// cache's own reference is not a module lock; every outside one is.

class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            AddRef();
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override
    {
        lockModule();
        return ++refs_;
    }
    uint32_t Release() override
    {
        unlockModule();
        return dropReference();
    }
    // The cache's reference.
    uint32_t dropReference()
    {
        const uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (outer != nullptr && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        IUnknown* unknown = nullptr;
        const HRESULT hr = CTTSEngObj::Create(state().api, outer, &unknown);
        if (FAILED(hr))
            return hr;
        const HRESULT qi = unknown->QueryInterface(iid, out);
        unknown->Release();  // the creation reference; the object dies here when qi failed
        return qi;
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            lockModule();
        else
            unlockModule();
        return S_OK;
    }

private:
    ~ClassFactory() = default;
    std::atomic<uint32_t> refs_{1};
};

std::mutex g_factoryMutex;
ClassFactory* g_factory = nullptr;

}  // namespace

bool attach(const std::string& ownModulePath)
{
    ModuleState& s = state();
    if (s.attached)
        return true;
    s = ModuleState{};
    s.ownModulePath = ownModulePath;

    // The bridge finds its engine executable relative to the current folder
    // while it initialises; afterwards the host program gets its folder back
    // (mend: a library that moves the application's current folder for good
    // sends the application's own relative file names elsewhere).
    CurrentFolderGuard restoreFolder;
    void* module = LoadVoxBridge(ownModulePath);
    if (module == nullptr)
        return false;

    BridgeApi api;
    if (!lookUp(module, "sapi_GetConfiguration", api.GetConfiguration) ||
        !lookUp(module, "sapi_Initialize", api.Initialize) || !lookUp(module, "sapi_Finalize", api.Finalize) ||
        !lookUp(module, "sapi_NewHandler", api.NewHandler) || !lookUp(module, "sapi_FreeHandler", api.FreeHandler) ||
        !lookUp(module, "sapi_Speak", api.Speak)) {
        dlclose(module);
        return false;
    }

    std::string roaming;
    std::string logEnabled = "no";
    std::string useConsole = "no";
    try {
        roaming = talvex::known_folders::roamingAppDataDir();
        const std::string ini = roaming + "/Talvex.ini";
        logEnabled = readSetting(ini, "log_enabled");
        useConsole = readSetting(ini, "use_console");
    } catch (const std::exception& e) {
        diag("no settings: %s\n", e.what());
    }

    if (useConsole == "yes") {
        // No console windows here: the standard streams already are the
        // console of a program started from a terminal.
        api.Initialize(nullptr);
    } else if (logEnabled != "yes") {
        api.Initialize(u"");
    } else {
        const std::u16string logPath = StringUtils::stringUTF8_to_wstring(roaming + "/Talvex-log.txt");
        api.Initialize(logPath.c_str());
    }

    if (const SAPI_Configuration* config = api.GetConfiguration()) {
        CLSIDFromString(config->libId, &s.libraryId);
        CLSIDFromString(config->classId, &s.classId);
    }
    s.bridgeModule = module;
    s.api = api;
    s.attached = true;
    return true;
}

void detach()
{
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        if (g_factory != nullptr)
            g_factory->dropReference();
        g_factory = nullptr;
    }
    ModuleState& s = state();
    if (s.bridgeModule != nullptr) {
        if (s.api.Finalize != nullptr)
            s.api.Finalize();
        dlclose(s.bridgeModule);
    }
    s = ModuleState{};
}

bool isAttached()
{
    return state().attached;
}

const BridgeApi& bridge()
{
    return state().api;
}

GUID classId()
{
    return state().classId;
}

GUID libraryId()
{
    return state().libraryId;
}

void lockModule()
{
    ++g_lockCount;
}

void unlockModule()
{
    --g_lockCount;
}

long moduleLockCount()
{
    return g_lockCount.load();
}

HRESULT canUnloadNow()
{
    return g_lockCount.load() == 0 ? S_OK : S_FALSE;
}

HRESULT getClassObject(const GUID* requestedClass, const GUID* iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (requestedClass == nullptr || iid == nullptr)
        return E_INVALIDARG;
    // A library whose bridge did not bind has no class to offer (the desktop
    // loader would not have loaded it at all).
    if (!state().attached)
        return E_FAIL;
    if (*requestedClass != state().classId || state().classId == GUID_NULL)
        return CLASS_E_CLASSNOTAVAILABLE;
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (g_factory == nullptr) {
        g_factory = new (std::nothrow) ClassFactory();
        if (g_factory == nullptr)
            return E_OUTOFMEMORY;
    }
    return g_factory->QueryInterface(*iid, out);
}

HRESULT registerServer()
{
    // The class step writes nothing. The module carries no type library, so
    // only a ".tlb" file beside it can be registered; registering it needs no
    // further record here.
    std::string tlb = state().ownModulePath;
    const size_t dot = tlb.rfind('.');
    const size_t slash = tlb.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        tlb.resize(dot);
    tlb += ".tlb";
    struct stat st {};
    return ::stat(tlb.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT unregisterServer()
{
    return registerServer();
}

int test()
{
    return 0;
}

}  // namespace voxcom
