// LoadLibraryW / GetProcAddress / FreeLibrary over dlopen.
#include "platform/library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/device_paths.h"
#include "platform/errors.h"
#include "platform/lock_order.h"

namespace {

// One table slot: `dl` null means the slot is free, `refs` counts LoadLibraryW calls not yet
// matched by FreeLibrary, and `generation` survives a free so a reused slot hands out a different
// handle.
struct Module {
  void* dl = nullptr;
  int refs = 0;
  WORD generation = 0;
};
lock_order::Mutex<lock_order::Rank::kLibrary> gMutex;
std::vector<Module>& Modules() {
  static auto* m = new std::vector<Module>;
  return *m;
}

// (generation << 20) | ((index + 1) << 4): never 0, bit 0 clear, and never
// a small value that could pass for a resource module.
HMODULE Handle(size_t index) {
  // Index 2 with generation 3 gives (3 << 20) | (3 << 4) = 0x300030.
  auto v = (static_cast<std::uintptr_t>(Modules()[index].generation) << 20) | ((index + 1) << 4);
  return reinterpret_cast<HMODULE>(v);
}

Module* Lookup(HMODULE h) {
  auto v = reinterpret_cast<std::uintptr_t>(h);
  // Reverses Handle. 0x300030 gives index (3 - 1) = 2 and generation 3. A zero index field wraps
  // to the largest size_t and fails the size check below.
  if ((v & 0xF) != 0) return nullptr;
  size_t index = ((v >> 4) & 0xFFFF) - 1;
  if (index >= Modules().size()) return nullptr;
  Module& m = Modules()[index];
  // A freed slot, or one refilled since this handle was issued (its generation moved on), yields
  // null.
  if (!m.dl || m.generation != (v >> 20)) return nullptr;
  return &m;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (!fileName || !fileName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string path;
  // Names starting with a slash or backslash are device paths mapped to a host path. Any other
  // name goes to dlopen as UTF-8, so dlopen's own search rules apply to it.
  if (fileName[0] == u'\\' || fileName[0] == u'/') {
    if (!DevicePathToHostPath(fileName, &path)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  } else {
    path = Utf16ToUtf8(fileName);
  }
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard lk(gMutex);
  auto& mods = Modules();
  // dlopen returns the same handle for a library it already has loaded, so a match means the same
  // library and the existing HMODULE is reused.
  for (size_t i = 0; i < mods.size(); ++i)
    if (mods[i].dl == dl) {
      mods[i].refs++;
      dlclose(dl);  // dlopen counted it once more; we count ourselves
      return Handle(i);
    }
  size_t slot = mods.size();
  for (size_t i = 0; i < mods.size(); ++i)
    if (!mods[i].dl) {
      slot = i;
      break;
    }
  if (slot == mods.size()) {
    // At most 0xFFFE slots, so index + 1 stays within the 16-bit field that Lookup masks.
    if (slot >= 0xFFFE) {
      dlclose(dl);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mods.push_back(Module{});
  }
  Module& m = mods[slot];
  m.dl = dl;
  m.refs = 1;
  // Cycles 1..0xFFF and is never 0: from 0xFFF, (0xFFF % 0xFFF) + 1 = 1.
  m.generation = static_cast<WORD>((m.generation % 0xFFF) + 1);
  return Handle(slot);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  std::lock_guard lk(gMutex);
  Module* m = Lookup(module);
  if (!m || !procName) {
    // An unknown handle reports ERROR_INVALID_HANDLE; a valid module with a null name reports
    // ERROR_INVALID_PARAMETER.
    SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* sym = dlsym(m->dl, procName);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  if (!procName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string narrow = Utf16ToUtf8(procName);
  return GetProcAddress(module, narrow.c_str());
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lk(gMutex);
  Module* m = Lookup(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // dlclose runs only when the last reference goes. The slot then becomes free for reuse under the
  // next generation.
  if (--m->refs == 0) {
    dlclose(m->dl);
    m->dl = nullptr;
  }
  return TRUE;
}
