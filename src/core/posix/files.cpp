/*
 * Reads, writes, creates, removes and compares files and folders through POSIX calls. A write
 * fills a temporary file beside the target and renames it over the target only after fsync and
 * close have succeeded, so a reader opening the path finds the old content or the new, not a part
 * of it.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/paths.h"
#include "core/posix/read_all.h"
#include "http/unique_fd.h"

namespace mirvane {
namespace {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    // A signal may interrupt the call before any byte is written; the same data is then tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> readFile(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return readAll(fd.get());
}

std::optional<std::string> readAll(int fd) {
  std::string out;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) return out;
    // A real error discards what was read so far, so a caller never takes a part for the whole.
    if (errno != EINTR) return std::nullopt;
  }
}

bool writeFile(const std::string& path, std::string_view content) {
  const std::string folder = parentPath(path);
  if (!makeDirs(folder)) return false;
  mode_t mode = 0644;
  struct stat st{};
  // A file that exists passes its permission bits on to its replacement; a new one gets 0644.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string tmp = joinPath({folder, "." + lastElement(path) + ".XXXXXX"});
  UniqueFd fd(::mkstemp(tmp.data()));
  if (!fd) return false;
  // mkstemp creates the file as 0600, hence the fchmod.
  bool ok = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), content) && ::fsync(fd.get()) == 0;
  // Closed here rather than by the holder: a failed close may mean lost data.
  ok = ::close(fd.release()) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

bool makeDir(const std::string& path) {
  // mkdir applies the umask; the folder must end up 0755 all the same.
  if (::mkdir(path.c_str(), 0755) != 0) return isDir(path);
  ::chmod(path.c_str(), 0755);
  return true;
}

Failure removeTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (!error) return std::nullopt;
  return path + ": " + error.message();
}

Failure removeFile(const std::string& path) {
  // A file that is already gone counts as removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return path + ": " + std::strerror(errno);
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

bool isDir(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first{}, second{};
  // Inode numbers are unique only within one device, so both must match. As stat follows symbolic
  // links, a link and its target are the same file.
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace mirvane
