// The library's load and unload, and its five exported entry points. Only
// the shared library carries this file; tests call attach()/detach() directly.
#include <dlfcn.h>

#include <string>

#include "ModuleState.h"

#define VOXCOM_API extern "C" __attribute__((visibility("default")))

using namespace speechapi;

namespace {

std::string ownModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownModulePath), &info) != 0 && info.dli_fname != nullptr)
        return info.dli_fname;
    return std::string();
}

// Runs while the dynamic loader holds its lock: the bridge is loaded from here.
__attribute__((constructor)) void voxcomLoad()
{
    try {
        voxcom::attach(ownModulePath());
    } catch (...) {
    }
}

__attribute__((destructor)) void voxcomUnload()
{
    try {
        voxcom::detach();
    } catch (...) {
    }
}

}  // namespace

VOXCOM_API HRESULT DllCanUnloadNow()
{
    return voxcom::canUnloadNow();
}

VOXCOM_API HRESULT DllGetClassObject(const GUID* classId, const GUID* iid, void** out)
{
    try {
        return voxcom::getClassObject(classId, iid, out);
    } catch (...) {
        return E_FAIL;
    }
}

VOXCOM_API HRESULT DllRegisterServer()
{
    try {
        return voxcom::registerServer();
    } catch (...) {
        return E_FAIL;
    }
}

VOXCOM_API HRESULT DllUnregisterServer()
{
    try {
        return voxcom::unregisterServer();
    } catch (...) {
        return E_FAIL;
    }
}

VOXCOM_API int Test()
{
    return voxcom::test();
}
