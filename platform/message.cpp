// Per-thread message queues: posting, sending (also across threads),
// retrieval, dispatch, timers and message loops.
#include "platform/message.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/engine_lock.h"
#include "platform/errors.h"
#include "platform/ipc.h"
#include "platform/threads.h"
#include "platform/window_internal.h"

namespace wm {

namespace {

// Installed as this thread's wait pump, so a blocking wait in the core still runs what other
// threads send here; it reports TRUE only when at least one sent item was handled.
BOOL WaitPump(void* context) {
  auto* q = static_cast<ThreadQueue*>(context);
  return HandleIncoming(q) > 0 ? TRUE : FALSE;
}

// Under a virtual clock, WaitForWork sets no timer timeout, so this hook is what wakes every queue
// to look for timers the new time has made due.
void ClockAdvanced(void*) {
  Lock lk(S().mutex);
  WakeAllQueues();
}

// Ends a thread's queue: its windows are destroyed, senders waiting on it
// are released with 0.
struct QueueOwner {
  // The order matters: windows are collected under the mutex but destroyed without it, because
  // their procedures run. Only then is the queue marked dead. The object is moved to endedQueues
  // rather than deleted, because a sender that read a queue pointer earlier checks alive on it
  // later.
  ThreadQueue* q = nullptr;
  ~QueueOwner() {
    if (!q) return;
    std::vector<HWND> mine;
    {
      Lock lk(S().mutex);
      for (Window* w : S().slots)
        if (w && !w->remote && w->threadId == q->threadId) mine.push_back(w->handle);
    }
    // Only a thread that still owns windows needs the engine lock to end:
    // their procedures run as in any dispatch. A worker that only sent
    // messages must not wait for a lock its joiner may hold.
    if (!mine.empty()) {
      EngineLockGuard hold;
      for (HWND h : mine) DestroyWindow(h);  // a window already gone with its parent is refused
    }
    // Removed before the queue is torn down, so no core wait on this thread calls HandleIncoming
    // on a queue being ended.
    SetThreadWaitPump(nullptr, nullptr);
    Lock lk(S().mutex);
    q->alive = false;
    // These items were never run: setting done ends the sender's WaitForReply loop, which returns
    // the item's initial result.
    for (auto& item : q->incoming) {
      item->done = true;
      if (item->sender) item->sender->cv.notify_all();
    }
    q->incoming.clear();
    auto& v = S().queues;
    v.erase(std::remove(v.begin(), v.end(), q), v.end());
    S().timers.erase(std::remove_if(S().timers.begin(), S().timers.end(),
                                    [&](const Timer& t) { return t.threadId == q->threadId; }),
                     S().timers.end());
    q->posted.clear();
    S().endedQueues.push_back(q);
  }
};

// A thread_local with a destructor: it ends the queue at thread exit, and only once CurrentQueue
// has set q.
thread_local QueueOwner tQueue;

// A filter window also takes messages for its descendants. A zero range takes every message; for
// example, mn=0x100 and mx=0x109 take 0x102 but not 0x200.
bool MatchFilter(HWND filter, UINT mn, UINT mx, const MSG& m) {
  if (filter && m.hwnd != filter && !IsDescendantLocked(filter, m.hwnd)) return false;
  if ((mn || mx) && (m.message < mn || m.message > mx)) return false;
  return true;
}

// Wrap-safe comparison: with now=5 and due=0xFFFFFFF0, now-due is 21 as a signed value, so the
// timer is due.
bool Due(DWORD now, DWORD due) { return static_cast<LONG>(now - due) >= 0; }

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The position is the pen's position now, not where any earlier event happened.
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), S().penPos};
  return m;
}

}  // namespace

ThreadQueue* CurrentQueue() {
  static thread_local ThreadQueue* cached = nullptr;  // trivial: usable while thread objects are destroyed
  if (cached) return cached;
  // The core's per-thread state is set up before ours, so it outlives ours.
  DWORD id = GetCurrentThreadId();
  // Calling into the core first builds its per-thread state before tQueue, so that state is
  // destroyed after tQueue's destructor, which calls SetThreadWaitPump again.
  SetThreadWaitPump(nullptr, nullptr);
  auto* q = new ThreadQueue;
  q->threadId = id;
  {
    Lock lk(S().mutex);
    // Guarded by the mutex, so the clock hook is installed once per process, by whichever thread
    // first makes a queue.
    static bool hooked = false;
    if (!hooked) {
      hooked = true;
      SetVirtualClockAdvanceHook(&ClockAdvanced, nullptr);
    }
    S().queues.push_back(q);
  }
  cached = q;
  tQueue.q = q;
  // The pump is installed only after the queue is registered and cached, since WaitPump hands the
  // queue to HandleIncoming.
  SetThreadWaitPump(&WaitPump, q);
  return q;
}

ThreadQueue* QueueOfThread(DWORD threadId) {
  for (ThreadQueue* q : S().queues)
    if (q->threadId == threadId) return q;
  return nullptr;
}

// The caller holds S().mutex. Bumping activity lets WaitForWork notice work that arrived between
// its Activity read and its wait. The condition variable wakes WaitForWork and WaitForReply,
// WakeThreadWait wakes core waits, and the backend thread also gets a backend wake.
void WakeQueue(ThreadQueue* q) {
  q->activity++;
  q->cv.notify_all();
  WakeThreadWait(q->threadId);
  if (q->threadId == BackendThreadId()) BackendWake();
}

void WakeAllQueues() {
  for (ThreadQueue* q : S().queues) WakeQueue(q);
}

// The caller holds S().mutex. A plain message carries an empty input record, so TakePosted treats
// it as an ordinary post.
void PostLocked(ThreadQueue* q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  q->posted.push_back(QueuedMessage{MakeMsg(hwnd, msg, wParam, lParam), {}});
  WakeQueue(q);
}

// How the message being handled on this thread arrived (IsMessageSent).
thread_local bool tInSend = false;

// Saves and restores the outer state, so a nested send or dispatch leaves IsMessageSent correct
// for the handling it returns to.
struct SentScope {
  explicit SentScope(bool sent) : saved(tInSend) { tInSend = sent; }
  ~SentScope() { tInSend = saved; }
  bool saved;
};

// The procedure is copied under the mutex but called without it, so it can send, post or destroy
// windows. A missing or other-process window yields 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    Lock lk(S().mutex);
    Window* w = Find(hwnd);
    if (!w || w->remote) return 0;
    proc = w->proc;
  }
  return proc(hwnd, msg, wParam, lParam);
}

// Items are popped one at a time under the mutex and run outside it with the engine lock. Items
// queued while one runs are taken by the same loop. The result is stored before done, under the
// mutex, so the waiter reads both together.
int HandleIncoming(ThreadQueue* q) {
  int handled = 0;
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      Lock lk(S().mutex);
      if (q->incoming.empty()) break;
      item = q->incoming.front();
      q->incoming.pop_front();
    }
    LRESULT r;
    {
      EngineLockGuard hold;
      SentScope sent(true);
      r = item->task ? item->task() : CallProc(item->hwnd, item->msg, item->wParam, item->lParam);
    }
    Lock lk(S().mutex);
    item->result = r;
    item->done = true;
    if (item->sender) item->sender->cv.notify_all();
    ++handled;
  }
  return handled;
}

namespace {

// Waits (without the engine lock) until `item` is done, handling what other
// threads send to this one meanwhile.
LRESULT WaitForReply(ThreadQueue* me, const std::shared_ptr<SentItem>& item) {
  // Every engine-lock level is released so the target thread can take the lock to handle our item;
  // holding it would stall both threads.
  EngineLockReleaser release;
  Lock lk(S().mutex);
  while (!item->done) {
    // If A sends to B and B sends back to A while A waits, A must run B's item here, or each would
    // wait on the other forever.
    if (!me->incoming.empty()) {
      lk.unlock();
      HandleIncoming(me);
      lk.lock();
      continue;
    }
    // The sender registered this queue, so its item's completion notifies exactly this condition
    // variable.
    me->cv.wait(lk);
  }
  return item->result;
}

}  // namespace

// On the calling thread the task runs directly. For a dead queue it is never run and 0 is
// returned.
LRESULT RunOnThread(ThreadQueue* q, std::function<LRESULT()> task) {
  ThreadQueue* me = CurrentQueue();
  if (q == me) return task();
  auto item = std::make_shared<SentItem>();
  item->task = std::move(task);
  item->sender = me;
  {
    Lock lk(S().mutex);
    if (!q->alive) return 0;
    q->incoming.push_back(item);
    WakeQueue(q);
  }
  return WaitForReply(me, item);
}

void KillTimersOf(HWND hwnd) {
  auto& t = S().timers;
  // Removes every timer of hwnd, whatever its id.
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
}

namespace {

enum class Taken { kNone, kMessage, kAgain };

// The first posted message the filter takes. Input is addressed in order,
// each record when it is taken (PM_REMOVE): only the first record is looked
// at, and a peek that leaves it queued only looks at what it would come to.
// A record that comes to nothing here (dropped, or for another thread's
// window, posted there) is taken by any removing peek. kAgain: the lock
// was let go to activate the pressed window; look again.
Taken TakePosted(ThreadQueue* q, MSG* msg, HWND filter, UINT mn, UINT mx, UINT remove, Lock& lk) {
  // Only the first input record is addressed; later records are skipped so input stays in order,
  // while plain posts queued behind them can still be taken.
  bool inputSeen = false;
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (it->input.kind != InputRecord::kNone) {
      if (inputSeen) continue;
      inputSeen = true;
      // A preview with false: it only learns what the record would come to, and the record stays
      // queued.
      AddressedInput look = AddressInputLocked(it->input, false);
      const bool here = look.queue == q && !look.messages.empty();
      // When the filter refuses the first input, later input records are skipped through
      // inputSeen.
      if (here && !MatchFilter(filter, mn, mx, look.messages.front())) continue;
      if (!(remove & PM_REMOVE)) {
        if (!here) continue;
        *msg = look.messages.front();
        q->last = *msg;
        return Taken::kMessage;
      }
      // Copied before erase, since erasing invalidates it; the returned position is where the
      // addressed messages are spliced in.
      const InputRecord input = it->input;
      const auto at = q->posted.erase(it);
      AddressedInput taken = AddressInputLocked(input, true);
      if (taken.queue == q) {
        std::vector<QueuedMessage> addressed;
        for (const MSG& m : taken.messages) addressed.push_back(QueuedMessage{m, {}});
        // Spliced in at the record's place, so the addressed messages stay ahead of anything
        // posted later.
        q->posted.insert(at, addressed.begin(), addressed.end());
      } else if (taken.queue && taken.queue->alive && !taken.messages.empty()) {
        for (const MSG& m : taken.messages) taken.queue->posted.push_back(QueuedMessage{m, {}});
        WakeQueue(taken.queue);
      }
      if (taken.activate) {
        // Activation sends messages under the engine lock, so the mutex is let go. The list may
        // have changed meanwhile, which is why kAgain makes the caller scan again.
        lk.unlock();
        {
          EngineLockGuard hold;
          ActivateWindow(taken.activate, WA_CLICKACTIVE);
        }
        lk.lock();
      }
      return Taken::kAgain;
    }
    if (!MatchFilter(filter, mn, mx, it->msg)) continue;
    *msg = it->msg;
    if (remove & PM_REMOVE) q->posted.erase(it);
    q->last = *msg;
    return Taken::kMessage;
  }
  return Taken::kNone;
}

// One step of retrieval; see GetMessageW for the order.
bool PeekInternal(ThreadQueue* q, MSG* msg, HWND filter, UINT mn, UINT mx, UINT remove) {
  // On the backend thread, desktop events are turned into queued input before anything is
  // retrieved.
  if (q->threadId == BackendThreadId()) {
    // The desktop's events may activate windows right away (sent messages): that is dispatching too.
    EngineLockGuard hold;
    BackendPoll();
  }
  // Sent messages are handled before any posted message is looked at.
  HandleIncoming(q);
  HWND ncWindow = nullptr;
  {
    Lock lk(S().mutex);
    for (;;) {
      const Taken taken = TakePosted(q, msg, filter, mn, mx, remove, lk);
      if (taken == Taken::kMessage) return true;
      if (taken == Taken::kNone) break;
    }
    if (q->quit) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, GetTickCount(), S().penPos};
      if (remove & PM_REMOVE) q->quit = false;
      return true;
    }
    // WM_PAINT is considered only when there is no range or the range covers it.
    if (!mn && !mx ? true : (WM_PAINT >= mn && WM_PAINT <= mx)) {
      HWND h = FindPaintWindowLocked(q->threadId, filter);
      if (h) {
        Window* w = Find(h);
        // A window that needs only its frame redrawn is noted in ncWindow and drawn after the
        // mutex is released.
        if (w->needsPaint) {
          *msg = MakeMsg(h, WM_PAINT, 0, 0);
          q->last = *msg;
          lk.unlock();
          // The frame is drawn with the mutex released, before the caller gets WM_PAINT for the
          // client area.
          PaintNonClient(h);
          return true;
        }
        ncWindow = h;
      }
    }
    if (!ncWindow) {
      DWORD now = GetTickCount();
      Timer* best = nullptr;
      for (Timer& t : S().timers) {
        if (t.threadId != q->threadId || !Due(now, t.due)) continue;
        MSG probe = MakeMsg(t.hwnd, WM_TIMER, t.id, 0);
        if (!MatchFilter(filter, mn, mx, probe)) continue;
        // The earliest due timer wins, compared wrap-safely; among timers due at the same tick,
        // the smaller seq (set earlier) wins.
        if (!best || static_cast<LONG>(t.due - best->due) < 0 || (t.due == best->due && t.seq < best->seq)) best = &t;
      }
      if (best) {
        *msg = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
        // Only a removing peek reschedules, from now rather than from due, so missed periods don't
        // pile up. For example, elapse 100, due 1000, taken at 1350 gives a next due of 1450. A
        // non-removing peek sees the same timer again.
        if (remove & PM_REMOVE) best->due = now + best->elapse;
        q->last = *msg;
        return true;
      }
    }
  }
  if (ncWindow) {
    // Only the frame is out of date: draw it and look again.
    PaintNonClient(ncWindow);
    // After drawing the frame, retrieval starts over from the beginning, including sent and posted
    // messages.
    return PeekInternal(q, msg, filter, mn, mx, remove);
  }
  // The backend presents only when nothing was found to retrieve.
  if (q->threadId == BackendThreadId()) BackendPresent();
  return false;
}

// Waits for anything new in the queue (the engine lock is not held).
void WaitForWork(ThreadQueue* q, unsigned long long seen) {
  // In real time the wait is bounded by the nearest timer of this thread: timers due in 30 and 200
  // ms give 30. Under a virtual clock the timeout stays infinite, and the clock hook wakes the
  // queue instead.
  DWORD timeout = INFINITE;
  bool virtualClock = IsVirtualClockInstalled() != 0;
  {
    Lock lk(S().mutex);
    if (!virtualClock) {
      DWORD now = GetTickCount();
      for (const Timer& t : S().timers) {
        if (t.threadId != q->threadId) continue;
        DWORD left = Due(now, t.due) ? 0 : t.due - now;
        timeout = std::min(timeout, left);
      }
    }
  }
  timeout = std::min(timeout, CaretBlinkTick(q->threadId));
  bool backend = q->threadId == BackendThreadId() && GetBackendKind() == BACKEND_SDL;
  if (backend) timeout = std::min<DWORD>(timeout, 10);  // SDL events are polled
  // A timer already due means there is work to do now, so no wait.
  if (timeout == 0) return;
  Lock lk(S().mutex);
  // seen was read before the failed peek, so a post that lands between the peek and this wait
  // changes activity and is not slept through.
  auto pred = [&] { return q->activity != seen || !q->incoming.empty(); };
  if (timeout == INFINITE) q->cv.wait(lk, pred);
  else q->cv.wait_for(lk, std::chrono::milliseconds(timeout), pred);
}

unsigned long long Activity(ThreadQueue* q) {
  Lock lk(S().mutex);
  return q->activity;
}

}  // namespace

}  // namespace wm

using namespace wm;

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Never waits and keeps the engine lock the caller holds.
  return PeekInternal(CurrentQueue(), msg, hwnd, filterMin, filterMax, remove) ? TRUE : FALSE;
}

namespace {

// Distinct from TRUE, FALSE and -1, so callers can tell a stop apart from WM_QUIT and from errors.
constexpr BOOL kStopped = 2;

// GetMessageW that also returns kStopped once *stop is set (a message sent
// from another thread may set it without anything being posted).
BOOL GetMessageUntil(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, const volatile BOOL* stop) {
  ThreadQueue* q = CurrentQueue();
  EngineLockReleaser release;
  for (;;) {
    unsigned long long seen = Activity(q);
    if (PeekInternal(q, msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
    // Checked only after a peek finds nothing, so what is already queued is retrieved before a
    // stop is reported.
    if (stop && *stop) return kStopped;
    WaitForWork(q, seen);
  }
}

}  // namespace

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  // -1 here too, like a bad hwnd filter.
  if (!msg) return -1;
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return GetMessageUntil(msg, hwnd, filterMin, filterMax, nullptr);
}

BOOL WaitMessage() {
  ThreadQueue* q = CurrentQueue();
  EngineLockReleaser release;
  MSG m;
  for (;;) {
    unsigned long long seen = Activity(q);
    // Peeking also handles sent messages and addresses nothing, so the queue is left as it was.
    if (PeekInternal(q, &m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    {
      // Input not yet addressed is new work even when it may come to nothing.
      Lock lk(S().mutex);
      // Input whose window is not yet known counts as work even if addressing would drop it.
      for (const QueuedMessage& queued : q->posted)
        if (queued.input.kind != InputRecord::kNone) return TRUE;
    }
    WaitForWork(q, seen);
  }
}

// Only these four keys become characters here; every other WM_KEYDOWN returns FALSE and posts
// nothing.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WCHAR ch = 0;
  switch (msg->wParam) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    default: return FALSE;
  }
  Lock lk(S().mutex);
  ThreadQueue* q = CurrentQueue();
  // The character goes right after its key, before later input.
  q->posted.push_front(QueuedMessage{MSG{msg->hwnd, WM_CHAR, ch, msg->lParam, msg->time, msg->pt}, {}});
  WakeQueue(q);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) {
    // A thread timer's procedure is called with a null hwnd; anything else without a window is
    // dropped and returns 0.
    if (msg && msg->message == WM_TIMER && msg->lParam) {
      EngineLockGuard hold;
      reinterpret_cast<TIMERPROC>(msg->lParam)(nullptr, WM_TIMER, msg->wParam, msg->time);
    }
    return 0;
  }
  {
    Lock lk(S().mutex);
    Window* w = Find(msg->hwnd);
    if (!w || w->remote) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // A message for another thread's window is not dispatched here, and 0 is returned.
    if (w->threadId != CurrentQueue()->threadId) return 0;
  }
  EngineLockGuard hold;
  if (msg->message == WM_TIMER && msg->lParam) {
    bool live;
    {
      Lock lk(S().mutex);
      // A timer that was killed, or reset with another procedure, after its WM_TIMER was taken is
      // not called.
      live = std::any_of(S().timers.begin(), S().timers.end(), [&](const Timer& t) {
        return t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam;
      });
    }
    if (live) reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  LRESULT r;
  {
    SentScope sent(false);
    r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  }
  if (msg->message == WM_PAINT) {
    // A procedure that did not paint would get WM_PAINT forever.
    Lock lk(S().mutex);
    // Cleared even when the procedure did not validate the window.
    if (Window* w = Find(msg->hwnd)) w->needsPaint = false, w->erase = false;
  }
  return r;
}

void PostQuitMessage(int exitCode) {
  ThreadQueue* q = CurrentQueue();
  Lock lk(S().mutex);
  // A flag, not a posted message, so WM_QUIT comes only after the posted messages; a second call
  // before retrieval replaces the code.
  q->quit = true;
  q->quitCode = exitCode;
  WakeQueue(q);
}

LONG GetMessageTime() {
  ThreadQueue* q = CurrentQueue();
  Lock lk(S().mutex);
  return static_cast<LONG>(q->last.time);
}

DWORD GetMessagePos() {
  ThreadQueue* q = CurrentQueue();
  Lock lk(S().mutex);
  // x goes in the low word and y in the high word: (10, 20) gives 0x0014000A.
  return static_cast<DWORD>(MAKELONG(q->last.pt.x, q->last.pt.y));
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ThreadQueue* me = CurrentQueue();
  ThreadQueue* target;
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    if (w->remote) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    target = w->queue;
  }
  // A same-thread send calls the procedure directly, so it nests inside the caller's own handling.
  if (target == me) {
    SentScope sent(true);
    return CallProc(hwnd, msg, wParam, lParam);
  }
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->msg = msg;
  item->wParam = wParam;
  item->lParam = lParam;
  item->sender = me;
  {
    Lock lk(S().mutex);
    // A queue that ended after target was read refuses with 0.
    if (!target->alive) return 0;
    target->incoming.push_back(item);
    WakeQueue(target);
  }
  return WaitForReply(me, item);
}

BOOL IsMessageSent() { return tInSend ? TRUE : FALSE; }

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  {
    Lock lk(S().mutex);
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (!w->remote) {
      PostLocked(w->queue, hwnd, msg, wParam, lParam);
      return TRUE;
    }
  }
  // The IPC post happens outside the mutex.
  return IpcPost(hwnd, msg, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Makes the caller's queue exist, so a thread can post to itself before any other call.
  if (threadId == GetCurrentThreadId()) CurrentQueue();
  Lock lk(S().mutex);
  ThreadQueue* q = QueueOfThread(threadId);
  if (!q || !q->alive) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PostLocked(q, nullptr, msg, wParam, lParam);
  return TRUE;
}

LRESULT SendNotify(HWND parent, NMHDR* header) {
  if (!header) return 0;
  return SendMessageW(parent, WM_NOTIFY, static_cast<WPARAM>(header->idFrom), reinterpret_cast<LPARAM>(header));
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  ThreadQueue* me = CurrentQueue();
  Lock lk(S().mutex);
  DWORD thread = me->threadId;
  if (hwnd) {
    Window* w = FindOrFail(hwnd);
    if (!w || w->remote) return 0;
    thread = w->threadId;
  }
  // An elapse of 0 becomes 1 ms.
  elapse = std::max<UINT>(elapse, 1);
  DWORD due = GetTickCount() + elapse;
  auto& timers = S().timers;
  if (hwnd || id) {
    for (Timer& t : timers)
      if (t.hwnd == hwnd && t.id == id && (hwnd || t.threadId == thread)) {
        t.elapse = elapse;
        t.proc = proc;
        t.due = due;
        // Restarting takes a new seq and due time; the wake makes a waiting thread recompute its
        // timeout.
        t.seq = ++S().timerSeq;
        if (ThreadQueue* q = QueueOfThread(thread)) WakeQueue(q);
        return hwnd ? id : t.id;
      }
  }
  if (!hwnd && !id) id = ++S().nextThreadTimerId;
  timers.push_back(Timer{hwnd, id, thread, elapse, proc, due, ++S().timerSeq});
  if (ThreadQueue* q = QueueOfThread(thread)) WakeQueue(q);
  // A window timer set with id 0 is stored as 0 but reported as 1; a thread timer reports its
  // stored id.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  ThreadQueue* me = CurrentQueue();
  Lock lk(S().mutex);
  auto& timers = S().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    // With a null hwnd, only the calling thread's timer with that id is killed.
    if (it->hwnd == hwnd && it->id == id && (hwnd || it->threadId == me->threadId)) {
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

namespace {
// The modal loops running on this thread, innermost last: the flag that
// ends each from outside, and the loop's window (null for a menu's).
struct ModalLoop {
  // Points at a local of the running RunMessageLoopUntil, which removes the entry before that
  // local goes away.
  bool* ended;
  HWND window;
};
thread_local std::vector<ModalLoop> tModalLoops;
thread_local int tProgramClosing = kProgramRunning;

// `window` is `stays` or one of the windows `stays` stands on.
bool StandsOn(HWND stays, HWND window) {
  // Walks the owner chain from stays, including stays itself.
  for (HWND w = stays; w; w = GetWindow(w, GW_OWNER))
    if (w == window) return true;
  return false;
}
}  // namespace

int EndModalLoops() {
  // Each loop sees its flag only after it finishes the message it is handling; the count includes
  // loops already ended.
  for (const ModalLoop& loop : tModalLoops) *loop.ended = true;
  return static_cast<int>(tModalLoops.size());
}

int EndModalLoopsOver(HWND stays) {
  int ended = 0;
  for (const ModalLoop& loop : tModalLoops) {
    // Loops without a window, such as menus, are always ended.
    if (loop.window && StandsOn(stays, loop.window)) continue;
    *loop.ended = true;
    ++ended;
  }
  return ended;
}

void SetProgramClosing(int state) { tProgramClosing = state; }

int GetProgramClosing() { return tProgramClosing; }

BOOL ModalLoopsRefused() {
  return tProgramClosing == kProgramClosingUnwinding || tProgramClosing == kProgramClosingUnattended ? TRUE : FALSE;
}

BOOL RunMessageLoopUntil(const volatile BOOL* finished, const std::function<bool(MSG*)>& filter, HWND window) {
  bool endedOutside = false;
  tModalLoops.push_back(ModalLoop{&endedOutside, window});
  struct Leave {
    ~Leave() { tModalLoops.pop_back(); }
  } leave;
  MSG m;
  while (!*finished && !endedOutside) {
    // finished is passed as the stop, so a send that sets it ends the wait even though nothing was
    // posted.
    BOOL r = GetMessageUntil(&m, nullptr, 0, 0, finished);
    if (r == kStopped) break;
    if (r == 0) {
      // WM_QUIT was removed, so it is posted again for the outer loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      return FALSE;
    }
    if (r < 0) return FALSE;
    if (filter && filter(&m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return endedOutside ? FALSE : TRUE;
}

int PumpPendingMessages() {
  ThreadQueue* q = CurrentQueue();
  int count = 0;
  MSG m;
  while (PeekInternal(q, &m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Re-setting quit keeps WM_QUIT pending for the caller's own loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++count;
  }
  return count;
}

BOOL InitUiThread() {
  // The queue exists before the engine lock is taken; Acquire is not undone when the backend fails
  // to start.
  CurrentQueue();
  engine_lock::Acquire();
  if (StartBackend(0) != BACKEND_NONE) return TRUE;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, BackendStartFailure().c_str());
  return FALSE;
}
