// What POSIX shows of the files the program saves: their modes whatever the umask,
// and an earlier file kept whole when a write is cut short by the file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/files.h"
#include "core/prefs.h"
#include "core/site.h"
#include "support/temp_dir.h"

namespace mirvane {
namespace {

namespace fs = std::filesystem;

// Others may read what the program keeps, whatever umask it was started with.
TEST(SavedFiles, ReadableByAllUnderAnyUmask) {
  struct Case {
    const char* file;
    std::function<void(const std::string&)> save;
  } cases[] = {
      {"site.url", [](const std::string& folder) { saveSite(folder, "https://example.com"); }},
      {"prefs.json", [](const std::string& folder) { savePrefs(folder, Prefs{}); }},
  };
  for (const auto& c : cases) {
    test::TempDir root;
    const std::string folder = root / "Library/Application Support/Mirvane";
    const mode_t old = ::umask(077);
    c.save(folder);
    ::umask(old);
    EXPECT_EQ(fs::status(folder + "/" + c.file).permissions(), fs::perms(0644)) << c.file;
    EXPECT_EQ(fs::status(root / "Library").permissions(), fs::perms(0755)) << c.file;
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755)) << c.file;
  }
}

TEST(SavedFiles, FailedWriteKeepsEarlierPrefs) {
  // A file-size limit stops the write part-way even for root. Written in place,
  // the file would be cut short; replaced whole, the earlier one stays intact.
  test::TempDir dir;
  std::ofstream(dir / "prefs.json", std::ios::binary) << R"({"games":false,"lang":"tr"})";
  struct rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  savePrefs(dir.path(), Prefs{});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(readFile(dir / "prefs.json"), R"({"games":false,"lang":"tr"})");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary left
}

}  // namespace
}  // namespace mirvane
