// Process-wide state of the voice-object library: the bound bridge, the
// identifiers taken from it and the module lock count.
#pragma once

#include <string>

#include "BridgeApi.h"
#include "speech_api.h"

namespace voxcom {

// Binds the bridge and initialises it, as the library's load does; ownModulePath
// is the path of voxcom's own file (the bridge is looked for beside it).
// False when the bridge cannot be loaded or lacks one of the six functions;
// then nothing stays loaded. Leaves the process's current folder as it was.
bool attach(const std::string& ownModulePath);
// Releases the cached class factory, finalises and unloads the bridge.
// Safe to call when not attached.
void detach();
bool isAttached();

const BridgeApi& bridge();
speechapi::GUID classId();    // CLSID_VoxComClass (all zero before attach)
speechapi::GUID libraryId();  // type-library identifier

// Live engine objects, LockServer locks and outside factory references.
void lockModule();
void unlockModule();
long moduleLockCount();

// The five exported entry points.
speechapi::HRESULT canUnloadNow();
speechapi::HRESULT getClassObject(const speechapi::GUID* classId, const speechapi::GUID* iid, void** out);
speechapi::HRESULT registerServer();
speechapi::HRESULT unregisterServer();
int test();

// Bridge file name looked up first by bare name, then beside voxcom.
inline constexpr const char* kBridgeFileName = "libvoxbridge.so";

}  // namespace voxcom
