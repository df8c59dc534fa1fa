/*
 * Keeps an in-process table of resources and strings that the program registers at run time, and
 * answers the Win32-style lookup calls from it. Entries are keyed by a type and a name, each
 * either a number or case-folded text. FindResourceW hands out the entry's index plus one as its
 * handle, and LoadResource and SizeofResource turn that handle back into the entry. The table
 * stores the caller's data pointer and size, not a copy of the bytes. One mutex guards every
 * access.
 */
#include "platform/resources.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/kernel_objects.h"
#include "platform/lock_order.h"

namespace {

// A type or name: a number, or text compared without case.
struct ResourceId {
  // A number keeps text empty and a text keeps number 0, so Same compares both fields without a
  // separate kind flag.
  WORD number = 0;
  std::u16string text;  // folded; empty for numbers
};

ResourceId MakeId(LPCWSTR p) {
  ResourceId id;
  if (IS_INTRESOURCE(p)) {
    id.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
  } else {
    id.text = FoldCase(p);
    // "#123" names the number 123.
    if (id.text.size() > 1 && id.text[0] == u'#') {
      DWORD v = 0;
      bool digits = true;
      for (size_t i = 1; i < id.text.size(); ++i) {
        // Once v passes 0xFFFF, any further digit marks the name as not numeric, so v cannot
        // overflow. "#70000" ends with v at 70000, fails the check below and stays text.
        if (id.text[i] < u'0' || id.text[i] > u'9' || v > 0xFFFF) digits = false;
        else v = v * 10 + (id.text[i] - u'0');
      }
      if (digits && v <= 0xFFFF) {
        id.number = static_cast<WORD>(v);
        id.text.clear();
      }
    }
  }
  return id;
}

bool Same(const ResourceId& a, const ResourceId& b) { return a.text == b.text && a.number == b.number; }

struct Resource {
  ResourceId type;
  ResourceId name;
  const void* data;
  DWORD size;
};

struct Table {
  lock_order::Mutex<lock_order::Rank::kResources> mutex;
  std::deque<Resource> resources;  // a deque keeps entries in place as it grows
  // Pairs each string id with a pointer into stringStore, whose deque elements do not move as it
  // grows.
  std::vector<std::pair<UINT, std::u16string*>> strings;
  std::deque<std::u16string> stringStore;
};

Table& TheTable() {
  static Table* t = new Table;
  return *t;
}

void Register(const ResourceId& type, const ResourceId& name, const void* data, DWORD size) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  // Registering the same type and name again replaces the data and size in place, so handles
  // already issued see the new data.
  for (Resource& r : t.resources) {
    if (Same(r.type, type) && Same(r.name, name)) {
      r.data = data;
      r.size = size;
      return;
    }
  }
  t.resources.push_back(Resource{type, name, data, size});
}

// HRSRC values are index + 1; entries are never removed.
Resource* FromHandle(Table& t, HRSRC h) {
  const ULONG_PTR v = reinterpret_cast<ULONG_PTR>(h);
  // Handle 0 and indexes beyond the table are rejected; because entries are never removed, any
  // handle issued earlier stays valid.
  if (v == 0 || v > t.resources.size()) return nullptr;
  return &t.resources[v - 1];
}

const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x00400000));

}  // namespace

void RegisterResource(LPCWSTR type, WORD id, const void* data, DWORD size) {
  Register(MakeId(type), MakeId(MAKEINTRESOURCEW(id)), data, size);
}

void RegisterNamedResource(LPCWSTR type, LPCWSTR name, const void* data, DWORD size) {
  Register(MakeId(type), MakeId(name), data, size);
}

void RegisterStringResource(UINT id, LPCWSTR text) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  const std::u16string value = text ? std::u16string(text) : std::u16string();
  // A repeated id gets new text appended and its pointer moved to it, so each id appears once in
  // strings.
  for (auto& [sid, s] : t.strings) {
    if (sid == id) {
      // The old text stays allocated: pointers handed out by LoadStringW live on.
      t.stringStore.push_back(value);
      s = &t.stringStore.back();
      return;
    }
  }
  t.stringStore.push_back(value);
  t.strings.emplace_back(id, &t.stringStore.back());
}

HMODULE GetModuleHandleW(LPCWSTR) { return kProgramModule; }

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceId typeId = MakeId(type), nameId = MakeId(name);
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  bool typeFound = false;
  for (size_t i = 0; i < t.resources.size(); ++i) {
    if (!Same(t.resources[i].type, typeId)) continue;
    // Tracks whether the type appeared at all, so a failed search can report a missing name apart
    // from a missing type.
    typeFound = true;
    if (Same(t.resources[i].name, nameId)) return reinterpret_cast<HRSRC>(static_cast<ULONG_PTR>(i + 1));
  }
  SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  Resource* r = FromHandle(t, resource);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The handle is the registered pointer itself, and LockResource hands it back unchanged.
  return const_cast<void*>(r->data);
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  Resource* r = FromHandle(t, resource);
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return r->size;
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Table& t = TheTable();
  std::lock_guard lock(t.mutex);
  const std::u16string* text = nullptr;
  for (const auto& [sid, s] : t.strings)
    if (sid == id) text = s;
  if (!text) {
    if (size > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // With size 0 the buffer receives a pointer to the stored text rather than a copy, and the count
  // excludes the terminator; the text stays allocated because old strings are never freed.
  if (size == 0) {
    *reinterpret_cast<LPCWSTR*>(buffer) = text->c_str();
    return static_cast<int>(text->size());
  }
  // At most size minus 1 units are copied and the result is always terminated. Ten units with size
  // 4 copies 3 and returns 3; size 1 yields an empty string and returns 0.
  const int n = static_cast<int>(text->size()) < size - 1 ? static_cast<int>(text->size()) : size - 1;
  std::copy(text->begin(), text->begin() + n, buffer);
  buffer[n] = 0;
  return n;
}
