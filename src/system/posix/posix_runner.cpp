#include "system/posix/posix_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/posix/read_all.h"
#include "http/unique_fd.h"
#include "system/posix/posix_variant.h"

extern char** environ;

namespace mirvane {
namespace {

// What posix_spawnp is given besides the command: the child's standard descriptors
// and its signal state. The holder owns both records, and a start whose set-up failed
// at any step is a failed start.
class SpawnSetup {
 public:
  SpawnSetup() {
    actionsHeld_ = posix_spawn_file_actions_init(&actions_) == 0;
    attrHeld_ = posix_spawnattr_init(&attr_) == 0;
    ok_ = actionsHeld_ && attrHeld_;
  }
  ~SpawnSetup() {
    if (actionsHeld_) posix_spawn_file_actions_destroy(&actions_);
    if (attrHeld_) posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Standard input and error from and to the null device; standard output to
  // stdoutFd when it is given, else to the null device too. No other descriptor is
  // inherited: a browser must never hold on to the agent's listening socket.
  void tie(int stdoutFd) {
    if (!ok_) return;
    check(posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0));
    if (stdoutFd >= 0)
      check(posix_spawn_file_actions_adddup2(&actions_, stdoutFd, 1));
    else
      check(posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0));
    check(posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0));
    check(closeDescriptorsAbove2(actions_));
  }

  // Children start with default signal handling and an empty mask, whatever this
  // process has set for itself.
  void resetSignals() {
    if (!ok_) return;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    check(posix_spawnattr_setsigmask(&attr_, &none));
    check(posix_spawnattr_setsigdefault(&attr_, &all));
    check(posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | closingSpawnFlags()));
  }

  // Whether every step so far succeeded; none is taken after a failed one, as its
  // record may not even be initialised.
  bool ok() const { return ok_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attr_; }

 private:
  void check(int rc) {
    if (rc != 0) ok_ = false;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  bool actionsHeld_ = false;
  bool attrHeld_ = false;
  bool ok_ = false;
};

// Spawns argv with the given stdout; -1 when it could not be started.
pid_t spawn(const Argv& argv, int stdoutFd = -1) {
  if (argv.empty() || argv.front().empty()) return -1;
  SpawnSetup setup;
  setup.tie(stdoutFd);
  setup.resetSignals();
  if (!setup.ok()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], setup.actions(), setup.attributes(), args.data(), environ);
  return rc == 0 ? pid : -1;
}

std::optional<int> waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

// A started child's id, for as long as it is not reaped.
struct Tracked {
  pid_t pid;
};

}  // namespace

// Children started without waiting, until they are reaped. Nothing waits for them on
// a thread of its own: every call of the runner first collects those that have ended,
// and kill reaps its child at once. So an ended child stays a zombie only until the
// next start, run, capture, reapEnded or kill. An id is reused only after its reap,
// which happens under the same lock as kill's signal and drops the child from the
// list, so kill never hits a reused id. Each runner reaps only the children it started.
class PosixRunner::Unreaped {
 public:
  std::shared_ptr<const Tracked> add(pid_t pid) {
    std::lock_guard lock(mu_);
    return children_.emplace_back(std::make_shared<const Tracked>(Tracked{pid}));
  }

  // Reaps every child that has ended, without waiting for any.
  void sweep() {
    std::lock_guard lock(mu_);
    std::erase_if(children_, [](const auto& child) { return reapIfEnded(child->pid); });
  }

  // Waits for the child to end, looking every few milliseconds, for at most bound; an
  // ended child is reaped. Whether it has ended.
  bool waitEnded(const std::shared_ptr<const Tracked>& child, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      if (reapNow(child)) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Kills the child unless it was reaped already, and reaps it.
  void kill(const std::shared_ptr<const Tracked>& child) {
    std::lock_guard lock(mu_);
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return;
    children_.erase(found);
    if (reapIfEnded(child->pid)) return;
    ::kill(child->pid, SIGKILL);
    waitFor(child->pid);
  }

 private:
  // Reaps the child if it has ended: true once it is gone.
  bool reapNow(const std::shared_ptr<const Tracked>& child) {
    std::lock_guard lock(mu_);
    auto found = std::find(children_.begin(), children_.end(), child);
    if (found == children_.end()) return true;
    if (!reapIfEnded(child->pid)) return false;
    children_.erase(found);
    return true;
  }

  // True once the child is gone: reaped now, or no child of this process any more.
  static bool reapIfEnded(pid_t pid) {
    pid_t got;
    while ((got = waitpid(pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
    }
    return got != 0;
  }

  std::mutex mu_;
  std::vector<std::shared_ptr<const Tracked>> children_;
};

class PosixRunner::Child final : public StartedProcess {
 public:
  Child(std::shared_ptr<Unreaped> unreaped, std::shared_ptr<const Tracked> tracked)
      : unreaped_(std::move(unreaped)), tracked_(std::move(tracked)) {}
  void kill() override { unreaped_->kill(tracked_); }
  bool waitEnded(std::chrono::milliseconds bound) override { return unreaped_->waitEnded(tracked_, bound); }

 private:
  const std::shared_ptr<Unreaped> unreaped_;
  const std::shared_ptr<const Tracked> tracked_;
};

PosixRunner::PosixRunner() : unreaped_(std::make_shared<Unreaped>()) {}

std::shared_ptr<StartedProcess> PosixRunner::start(const Argv& argv) {
  unreaped_->sweep();
  pid_t pid = spawn(argv);
  if (pid < 0) return nullptr;
  return std::make_shared<Child>(unreaped_, unreaped_->add(pid));
}

std::optional<int> PosixRunner::run(const Argv& argv) {
  unreaped_->sweep();
  pid_t pid = spawn(argv);
  if (pid < 0) return std::nullopt;
  return waitFor(pid);
}

void PosixRunner::reapEnded() { unreaped_->sweep(); }

void PosixRunner::terminate(ProcessId id) {
  // kill() takes 0 and negative ids for whole groups, and -1 for every process the
  // user may signal: only one other process is ever asked.
  const auto pid = static_cast<pid_t>(id);
  if (id <= 0 || pid != id || pid == ::getpid()) return;
  ::kill(pid, SIGTERM);
}

std::optional<std::string> PosixRunner::capture(const Argv& argv) {
  unreaped_->sweep();
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  UniqueFd reading(fds[0]);
  UniqueFd writing(fds[1]);
  const pid_t pid = spawn(argv, writing.get());
  writing.reset();  // the child's copy is the only writer left, so reading ends with it
  if (pid < 0) return std::nullopt;
  std::optional<std::string> out = readAll(reading.get());
  reading.reset();
  if (waitFor(pid) != 0) return std::nullopt;
  return out;
}

}  // namespace mirvane
