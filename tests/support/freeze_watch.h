// A step that could freeze for good (two threads, each waiting for a lock
// the other holds) fails instead of hanging the run: FreezeWatch waits for
// the step's end on a thread of its own, at most `seconds` of real time.
// Past that it names the step and ends the process with status 1, for the
// frozen threads can be neither joined nor left behind (the process's end
// would tear down what they wait on). The bound is generous: it is met
// only by a step that would never end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class FreezeWatch {
 public:
  FreezeWatch(std::string step, int seconds)
      : step_(std::move(step)), thread_([this, seconds] {
          std::unique_lock lock(mutex_);
          if (ended_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) return;
          std::fprintf(stderr, "FROZEN: %s did not end within %d s\n", step_.c_str(), seconds);
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~FreezeWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }
  FreezeWatch(const FreezeWatch&) = delete;
  FreezeWatch& operator=(const FreezeWatch&) = delete;

 private:
  std::string step_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;  // last: started once the rest stands
};
