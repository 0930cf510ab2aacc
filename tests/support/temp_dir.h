#pragma once
// A temporary folder for one test, removed with everything in it afterwards: in the
// system's temporary folder (TMPDIR on POSIX, the user's on Windows), its path in the
// program's own form (UTF-8, forward slashes).
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "core/files.h"

namespace mirvane::test {

// A path in the program's form (UTF-8) as std::filesystem takes it on every system:
// from a plain string, Windows' C++ library would read it in the ANSI code page.
inline std::filesystem::path fsPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path parent = fs::temp_directory_path(error);
    if (error) return;
    // A random name, tried until one is new: create_directory makes the folder only
    // if nothing is there, as mkdtemp does.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate = parent / ("mirvane-test-" + std::to_string(random()));
      if (fs::create_directory(candidate, error)) path_ = programForm(candidate);
    }
  }
  ~TempDir() {
    if (!path_.empty()) removeTree(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  static std::string programForm(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
  }

  std::string path_;
};

}  // namespace mirvane::test
