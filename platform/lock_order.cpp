/*
 * Debug bookkeeping behind the mutex types of lock_order.h: each thread records, in a fixed
 * thread-local array, the locks it holds in the order taken, with their rank and recursion depth.
 * NoteTaking runs before a lock blocks and aborts with both ranks, the held list and a stack when
 * any held lock has an equal or later rank. NoteTaken then adds the lock or deepens its entry, and
 * NoteReleased drops one level, removing the entry at zero while keeping the first-taken-first
 * order. RankName serves every build; the checks exist only without NDEBUG.
 */
#include "platform/lock_order.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Under the sanitizers their own stack printer names files and lines.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace lock_order {

namespace {

// Indexed by Rank, so the names must follow the enumerators in the same order; the static_assert
// below checks only that the counts agree.
constexpr const char* kNames[] = {
    "the engine lock",
    "a critical section",
    "a data file's lazy loads",
    "a record cache",
    "the open data files",
    "the backend",
    "the IPC state",
    "the caret",
    "the clipboard",
    "the menus",
    "the window manager (State::mutex)",
    "the label font",
    "the GDI lock",
    "the wave device table",
    "a wave device",
    "the null wave record",
    "the shell state",
    "the control registrar",
    "the dialog automation",
    "the IME record",
    "the library table",
    "the registry store",
    "the resource table",
    "the storage-card list",
    "the device root",
    "the file error injection",
    "the file share table",
    "the file view table",
    "the kernel handle table",
    "the heap's failure plan",
    "an event or thread signal",
    "a thread's wait state",
    "the thread directory",
    "the virtual clock",
    "the seeded random generator",
    "the screen profile",
    "the engine lock's owner and depth",
};
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(Rank::kCount), "one name a rank");

}  // namespace

// Any rank at or past kCount, kCount itself included, prints as an unknown lock instead of reading
// past the table.
const char* RankName(Rank rank) { return rank < Rank::kCount ? kNames[static_cast<size_t>(rank)] : "an unknown lock"; }

#ifndef NDEBUG

namespace {

// One held lock: `levels` counts how many times this thread has taken a recursive lock without
// letting it go.
struct Held {
  const void* lock;
  Rank rank;
  unsigned levels;
};

// More locks held at once than there are ranks means a rank nests in itself.
constexpr int kMaxHeld = static_cast<int>(Rank::kCount);

// Trivial, so usable while the thread's other thread-locals are destroyed.
thread_local Held tHeld[kMaxHeld];
// Only tHeld[0, tCount) is live, and entries stay in the order they were taken, which PrintHeld
// relies on.
thread_local int tCount = 0;

// Searched from the newest entry; null when this thread does not hold `lock`.
Held* Find(const void* lock) {
  for (int i = tCount - 1; i >= 0; --i)
    if (tHeld[i].lock == lock) return &tHeld[i];
  return nullptr;
}

// The weak symbol is non-null only when a sanitizer runtime is linked; otherwise the libc
// backtrace (up to 64 frames) goes raw to stderr before abort.
[[noreturn]] void Stop() {
  if (__sanitizer_print_stack_trace) {
    __sanitizer_print_stack_trace();
  } else {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
  }
  std::fflush(stderr);
  std::abort();
}

void PrintHeld() {
  std::fprintf(stderr, "  this thread holds, first taken first:\n");
  for (int i = 0; i < tCount; ++i)
    std::fprintf(stderr, "    %s (rank %d)\n", RankName(tHeld[i].rank), static_cast<int>(tHeld[i].rank));
}

}  // namespace

void NoteTaking(Rank rank, const void* lock) {
  // A lock this thread already holds is recursive here (plain mutexes were caught by TakenTwice
  // first), so taking it again cannot deadlock and needs no rank check.
  if (Find(lock)) return;  // taken again: it waits for nothing
  for (int i = 0; i < tCount; ++i) {
    const Held& h = tHeld[i];
    // Only strictly earlier ranks may be held. With ranks counted from 0, holding kMenus (9) while
    // taking kCaret (7) aborts with "after", and holding one kMenus mutex while taking another
    // aborts with "at the same rank as".
    if (h.rank < rank) continue;
    std::fprintf(stderr,
                 "lock order broken: taking %s (rank %d) while holding %s (rank %d), which comes %s it in "
                 "platform/lock_order.h\n",
                 RankName(rank), static_cast<int>(rank), RankName(h.rank), static_cast<int>(h.rank),
                 h.rank == rank ? "at the same rank as" : "after");
    PrintHeld();
    Stop();
  }
}

void NoteTaken(Rank rank, const void* lock) {
  if (Held* h = Find(lock)) {
    ++h->levels;
    return;
  }
  // Reaching kMaxHeld distinct locks means some rank must repeat, which NoteTaking would already
  // have caught, so overflow aborts rather than writing past the array.
  if (tCount == kMaxHeld) {
    std::fprintf(stderr, "lock order: more than %d locks held at once, taking %s\n", kMaxHeld, RankName(rank));
    PrintHeld();
    Stop();
  }
  tHeld[tCount++] = Held{lock, rank, 1};
}

// An unknown lock is ignored. When the last level goes, the later entries shift down one place, so
// the list keeps its order.
void NoteReleased(const void* lock) {
  Held* h = Find(lock);
  if (!h || --h->levels > 0) return;
  for (Held* next = h + 1; next < tHeld + tCount; ++next) next[-1] = *next;
  --tCount;
}

bool Holds(const void* lock) { return Find(lock) != nullptr; }

// Reached from Mutex::lock when Holds(this) is true: a plain std::mutex taken twice by one thread
// would deadlock, so it aborts first with the held list.
void TakenTwice(Rank rank) {
  std::fprintf(stderr, "lock order broken: taking %s (rank %d) again on the thread that holds it\n", RankName(rank),
               static_cast<int>(rank));
  PrintHeld();
  Stop();
}

#endif

}  // namespace lock_order
