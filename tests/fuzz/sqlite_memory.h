// SQLite's own memory for the targets that run many statements an input.
//
// SQLite is a system library built without the sanitizers, yet each of its
// allocations (dozens a statement) went through the sanitizer's allocator:
// filled, poisoned and quarantined, half of every input's time, guarding
// memory that is SQLite's and that its own code, unchecked, writes. It
// takes the C library's allocator instead. Our code's memory stays
// guarded; what is lost is a read of ours past a value SQLite hands out
// from a block of its own (most come from its lookaside slots or straight
// from a page, unguarded before as well).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace fuzz {

namespace sqlite_memory {

// Each block keeps its size in front of it, as xSize needs; 16 bytes keep
// the block aligned as malloc's are.
constexpr size_t kHeader = 16;

inline void* Stamp(void* block, int size) {
  if (!block) return nullptr;
  *static_cast<int64_t*>(block) = size;
  return static_cast<char*>(block) + kHeader;
}
inline void* Base(void* p) { return static_cast<char*>(p) - kHeader; }

inline void* Malloc(int n) { return n < 0 ? nullptr : Stamp(__libc_malloc(kHeader + size_t(n)), n); }
inline void Free(void* p) {
  if (p) __libc_free(Base(p));
}
inline void* Realloc(void* p, int n) {
  if (!p) return Malloc(n);
  return n < 0 ? nullptr : Stamp(__libc_realloc(Base(p), kHeader + size_t(n)), n);
}
inline int Size(void* p) { return p ? static_cast<int>(*static_cast<int64_t*>(Base(p))) : 0; }
inline int Roundup(int n) { return (n + 7) & ~7; }
inline int Init(void*) { return SQLITE_OK; }
inline void Shutdown(void*) {}

}  // namespace sqlite_memory

// Call before the first SQLite use of the process (LLVMFuzzerInitialize);
// traps when SQLite is already running, so that no block crosses over.
inline void UseLibcMemoryForSqlite() {
  static sqlite3_mem_methods methods = {sqlite_memory::Malloc,   sqlite_memory::Free, sqlite_memory::Realloc,
                                        sqlite_memory::Size,     sqlite_memory::Roundup, sqlite_memory::Init,
                                        sqlite_memory::Shutdown, nullptr};
  static const bool set = sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  if (!set) __builtin_trap();
}

}  // namespace fuzz
