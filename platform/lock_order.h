// The one order of the program's locks, and the mutex types that carry it.
//
// Rule: a thread never takes a lock while it holds one that comes later in
// `Rank` (taking again a recursive lock it already holds is fine; two locks
// of one rank never nest). Two threads that each hold one lock and wait for
// the other's cannot happen then. Where code needs what a later lock guards
// before an earlier one, it copies it and lets go first.
//
// Builds without NDEBUG check the rule: each thread keeps the locks it
// holds, and a lock taken out of order (or a plain mutex taken twice) prints
// both locks and the stack to stderr and aborts. With NDEBUG the types are
// their std:: counterparts and cost nothing more.
//
// A condition variable waits on these mutexes through `CondVar`, which hands
// the underlying std::mutex to std::condition_variable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lock_order {

// Outermost first. Each line: what the lock guards, and what it reaches
// (the locks after it it may take) or why nothing may be held around it.
enum class Rank : unsigned char {
  // -- Taken with no platform lock held --
  kEngine,           // engine and flashcard state: its holder runs window procedures, which take any lock below
  kCriticalSection,  // the program's own critical sections: under the engine lock at most, never a platform lock
  // -- The engine's own; beneath them only the core's locks (files, views, handles, heap, clock) --
  kDataFileLoad,  // a data file's lazy loads of index, subtables and Huffman table: reads records
  kRecordCache,   // one record cache: reads the records it lacks while it holds its list
  kDbFiles,       // the open data files' list and handles: opens, maps and reads files
  // -- The platform's UI: each may take those below it --
  kBackend,        // starting and stopping the desktop window: makes windows, sets the clipboard bridge
  kIpc,            // published sockets and the start lock: marks windows published, posts what arrives
  kCaret,          // the caret: finds its window's DC (window manager) and inverts it (GDI)
  kClipboard,      // the clipboard text (recursive): asks the desktop's clipboard, allocates blocks
  kMenus,          // menus and their tracking: measures item text with the label font
  kWindowManager,  // windows, queues, timers, focus, input (State::mutex): draws frames' titles, copies surfaces
  kDialogFont,     // the label font's faces and glyphs: draws text through the GDI
  kGdi,            // DCs, GDI objects and surface pixels (recursive): the last lock of drawing
  kWaveDevices,    // the wave device table and settings: takes a device's lock to close it
  kWaveDevice,     // one wave device's queue: records what the null device played
  kWaveRecord,     // the null device's record
  // -- Leaves of the UI: nothing of the platform is taken under them but the core's --
  kShell,             // the shell's menu bars, done buttons, tray and call record
  kControlRegistrar,  // control classes added by other libraries
  kDialogAutomation,  // scripted answers and open dialogs of tests
  kIme,               // the input-method record
  kLibrary,           // loaded libraries
  // -- The core --
  kRegistry,         // the registry store: finds the device root, writes its file
  kResources,        // the resource table
  kStorageCards,     // the storage-card list: finds the device root
  kDeviceRoot,       // the device root: makes its standard folders
  kFileInjection,    // the files' error injection of tests
  kFileShares,       // open files' sharing modes
  kFileViews,        // mapped views of files
  kKernelHandles,    // the kernel handle table
  kHeap,             // the local heap's failure plan of tests
  kWaitable,         // an event's or a thread's signal: wakes the threads waiting on it
  kThreadWait,       // one thread's wake-up flag and wait pump
  kThreadDirectory,  // thread ids to their wake-up states: taken by the window manager to wake a queue
  kClock,            // the virtual clock of tests: read under most locks above
  kRandom,           // the seeded random generator of tests
  kScreen,           // the screen profile: read by every drawing lock above
  kEngineState,      // the engine lock's owner and depth: held only while they change
  kCount
};

// The rank's name as the order's report prints it.
const char* RankName(Rank rank);

// For a lock built on others (the engine lock): the checks the types below
// make. Nothing in NDEBUG builds.
#ifdef NDEBUG
inline void NoteTaking(Rank, const void*) {}
inline void NoteTaken(Rank, const void*) {}
inline void NoteReleased(const void*) {}
#else
// Before waiting for `lock`: aborts when this thread holds a lock of `rank`
// or later, unless it holds `lock` itself (taking it again waits for
// nothing).
void NoteTaking(Rank rank, const void* lock);
// `lock` is now held (again) by this thread.
void NoteTaken(Rank rank, const void* lock);
// This thread let go of one level of `lock`.
void NoteReleased(const void* lock);
// Whether this thread holds `lock`.
bool Holds(const void* lock);
// Aborts: `lock` is not recursive and this thread holds it already.
[[noreturn]] void TakenTwice(Rank rank);
#endif

template <Rank R>
class Mutex {
 public:
  void lock() {
#ifndef NDEBUG
    if (Holds(this)) TakenTwice(R);
    NoteTaking(R, this);
#endif
    m_.lock();
    NoteTaken(R, this);
  }
  bool try_lock() {
    // A try never waits, so it cannot close a cycle.
    if (!m_.try_lock()) return false;
    NoteTaken(R, this);
    return true;
  }
  void unlock() {
    NoteReleased(this);
    m_.unlock();
  }
  std::mutex& native() { return m_; }

 private:
  std::mutex m_;
};

template <Rank R>
class RecursiveMutex {
 public:
  void lock() {
    NoteTaking(R, this);
    m_.lock();
    NoteTaken(R, this);
  }
  bool try_lock() {
    if (!m_.try_lock()) return false;
    NoteTaken(R, this);
    return true;
  }
  void unlock() {
    NoteReleased(this);
    m_.unlock();
  }

 private:
  std::recursive_mutex m_;
};

// std::condition_variable over a Mutex<R>. While it waits the thread still
// counts the mutex as held: it takes nothing else meanwhile.
class CondVar {
 public:
  void notify_one() noexcept { cv_.notify_one(); }
  void notify_all() noexcept { cv_.notify_all(); }

  template <Rank R>
  void wait(std::unique_lock<Mutex<R>>& lk) {
    Native n(lk);
    cv_.wait(n.lock);
  }
  template <Rank R, class Predicate>
  void wait(std::unique_lock<Mutex<R>>& lk, Predicate ready) {
    Native n(lk);
    cv_.wait(n.lock, ready);
  }
  template <Rank R, class Rep, class Period>
  std::cv_status wait_for(std::unique_lock<Mutex<R>>& lk, const std::chrono::duration<Rep, Period>& time) {
    Native n(lk);
    return cv_.wait_for(n.lock, time);
  }
  template <Rank R, class Rep, class Period, class Predicate>
  bool wait_for(std::unique_lock<Mutex<R>>& lk, const std::chrono::duration<Rep, Period>& time, Predicate ready) {
    Native n(lk);
    return cv_.wait_for(n.lock, time, ready);
  }
  template <Rank R, class Clock, class Duration, class Predicate>
  bool wait_until(std::unique_lock<Mutex<R>>& lk, const std::chrono::time_point<Clock, Duration>& deadline,
                  Predicate ready) {
    Native n(lk);
    return cv_.wait_until(n.lock, deadline, ready);
  }

 private:
  // The held std::mutex lent to the wait, and left locked afterwards.
  struct Native {
    template <Rank R>
    explicit Native(std::unique_lock<Mutex<R>>& lk) : lock(lk.mutex()->native(), std::adopt_lock) {}
    ~Native() { lock.release(); }
    std::unique_lock<std::mutex> lock;
  };
  std::condition_variable cv_;
};

}  // namespace lock_order
