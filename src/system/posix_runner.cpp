#include "system/posix_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

extern char** environ;

namespace mirvane {
namespace {

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  // Standard input and error from and to the null device; standard output to
  // stdoutFd when it is given, else to the null device too. No other descriptor is
  // inherited: a browser must never hold on to the agent's listening socket.
  void tie(int stdoutFd) {
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
      posix_spawn_file_actions_adddup2(&actions_, stdoutFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
#ifndef __APPLE__
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
#endif
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Spawns argv with the given stdout; -1 when it could not be started.
pid_t spawn(const Argv& argv, int stdoutFd = -1) {
  if (argv.empty() || argv.front().empty()) return -1;
  SpawnActions actions;
  actions.tie(stdoutFd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Children start with default signal handling and an empty mask, whatever this
  // process has set for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], actions.get(), &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

std::optional<int> waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// A child that nobody waits for: a thread waits for its end without reaping it, then
// reaps it under the lock that kill takes, so that kill never signals a reused id.
class Child final : public StartedProcess {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}

  void reapWhenDone() {
    siginfo_t info{};
    while (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mu_);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

  void kill() override {
    std::lock_guard lock(mu_);
    if (!reaped_) ::kill(pid_, SIGKILL);
  }

 private:
  const pid_t pid_;
  std::mutex mu_;
  bool reaped_ = false;
};

}  // namespace

std::shared_ptr<StartedProcess> PosixRunner::start(const Argv& argv) {
  pid_t pid = spawn(argv);
  if (pid < 0) return nullptr;
  auto child = std::make_shared<Child>(pid);
  std::thread([child] { child->reapWhenDone(); }).detach();
  return child;
}

std::optional<int> PosixRunner::run(const Argv& argv) {
  pid_t pid = spawn(argv);
  if (pid < 0) return std::nullopt;
  return waitFor(pid);
}

std::optional<std::string> PosixRunner::capture(const Argv& argv) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  pid_t pid = spawn(argv, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  if (waitFor(pid) != 0) return std::nullopt;
  return out;
}

}  // namespace mirvane
