// A built program started as a process of its own for a test: the test's
// environment with some variables replaced (an empty value removes one),
// its stderr in a file when one is named. Every wait is bounded; a process
// still running when the object goes is killed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

// Waits, checking often, until `done` holds; false once `limit` has passed.
template <typename F>
bool WaitUntil(std::chrono::milliseconds limit, F done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ChildProgram {
 public:
  using Vars = std::vector<std::pair<std::string, std::string>>;

  ChildProgram(const std::string& path, const std::vector<std::string>& args, const Vars& vars,
               const std::string& errFile = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      bool replaced = false;
      for (const auto& [name, value] : vars) replaced = replaced || v.starts_with(name + "=");
      if (!replaced) env.push_back(v);
    }
    for (const auto& [name, value] : vars)
      if (!value.empty()) env.push_back(name + "=" + value);
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProgram() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t pid() const { return pid_; }
  // True once the process has ended (its exit code is then kept).
  bool Ended() {
    if (ended_ || pid_ <= 0) return ended_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return ended_;
  }
  // Waits up to `limit` for the end; true when it came.
  bool WaitEnd(std::chrono::milliseconds limit) {
    WaitUntil(limit, [&] { return Ended() || pid_ <= 0; });
    return ended_;
  }
  int code() const { return code_; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1;
};
