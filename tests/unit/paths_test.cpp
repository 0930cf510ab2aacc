#include "core/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace mirvane {
namespace {

// Sets or unsets one variable of this process for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paths, CleanPath) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"", "."}, {"/", "/"}, {"a//b/./c/", "a/b/c"}, {"/a/b/../c", "/a/c"}, {"/..", "/"},
      {"a/../..", ".."}, {"../a", "../a"}, {"./x", "x"}, {"//", "/"}, {".", "."}, {"a/..", "."},
      {"/a/./../../b", "/b"}, {"../../a/../b", "../../b"}, {"My Apps/Mirvane.app/", "My Apps/Mirvane.app"},
  };
  for (auto& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
}

TEST(Paths, JoinPath) {
  EXPECT_EQ(joinPath({}), "");
  EXPECT_EQ(joinPath({"", ""}), "");
  EXPECT_EQ(joinPath({"", "Library", "x"}), "Library/x");
  EXPECT_EQ(joinPath({"/", "a/", "/b"}), "/a/b");
  EXPECT_EQ(joinPath({"/x/MacOS", "..", "Resources", "site.url"}), "/x/Resources/site.url");
}

TEST(Paths, ParentAndLastElement) {
  struct Case { const char* in; const char* parent; const char* last; } cases[] = {
      {"", ".", "."},           {"/", "/", "/"},         {"a", ".", "a"},
      {"/a", "/", "a"},         {"a/b", "a", "b"},       {"/a/b/c", "/a/b", "c"},
      // The last element goes first and only then is the rest cleaned.
      {"a/b/", "a/b", "b"},     {"a/b/..", "a/b", ".."}, {"a//b", "a", "b"},
      {"./a", ".", "a"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(parentPath(c.in), c.parent) << c.in;
    EXPECT_EQ(lastElement(c.in), c.last) << c.in;
  }
}

TEST(Paths, BundlePathLooksAtFourParentsOnly) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"/Applications/Mirvane.app/Contents/MacOS/Mirvane", "/Applications/Mirvane.app"},
      {"Mirvane.app/Contents/MacOS/Mirvane", "Mirvane.app"},
      {"/x/A.app/Contents/MacOS/B.app/Mirvane", "/x/A.app/Contents/MacOS/B.app"},  // the nearest wins
      {"/x/A.app/1/2/3/Mirvane", "/x/A.app"},                                       // fourth parent
      {"/x/A.app/1/2/3/4/Mirvane", ""},                                             // fifth is too far
      {"/x/Mirvane.app", ""},                                                       // never the path itself
      {"/x/Mirvane.APP/Contents/MacOS/Mirvane", ""},                                // compared with case
      {"/x/Mirvane.app/Contents/MacOS/../MacOS/Mirvane", "/x/Mirvane.app"},
      {"", ""},
      {"/", ""},
  };
  for (auto& c : cases) EXPECT_EQ(bundlePath(c.in), c.out) << c.in;
}

TEST(Paths, DataDirFollowsHome) {
  struct Case { const char* home; const char* data; } cases[] = {
      {"/Users/ayla", "/Users/ayla/Library/Application Support/Mirvane"},
      {"/Users/ayla//", "/Users/ayla/Library/Application Support/Mirvane"},
      {"/", "/Library/Application Support/Mirvane"},
      {"", "Library/Application Support/Mirvane"},  // relative: taken against the working folder
      {nullptr, "Library/Application Support/Mirvane"},
  };
  for (auto& c : cases) {
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(dataDir(), c.data) << (c.home ? c.home : "(unset)");
    EXPECT_EQ(profileDir(), std::string(c.data) + "/Profile");
  }
}

TEST(Paths, SitePaths) {
  ScopedEnv home("HOME", "/Users/ayla");
  using Paths = std::array<std::string, 3>;
  EXPECT_EQ(sitePaths("/Applications/Mirvane.app/Contents/MacOS/Mirvane"),
            (Paths{"/Applications/Mirvane.app/Contents/MacOS/site.url",
                   "/Applications/Mirvane.app/Contents/Resources/site.url",
                   "/Users/ayla/Library/Application Support/Mirvane/site.url"}));
  EXPECT_EQ(sitePaths("/usr/bin/mirvane"),
            (Paths{"/usr/bin/site.url", "/usr/Resources/site.url",
                   "/Users/ayla/Library/Application Support/Mirvane/site.url"}));
  // An unresolvable executable path: the working folder and its parent.
  EXPECT_EQ(sitePaths(""), (Paths{"site.url", "../Resources/site.url",
                                  "/Users/ayla/Library/Application Support/Mirvane/site.url"}));
}

TEST(Paths, SitePathsWithoutHome) {
  ScopedEnv home("HOME", "");
  EXPECT_EQ(sitePaths("/a/Mirvane.app/Contents/MacOS/Mirvane")[2], "Library/Application Support/Mirvane/site.url");
}

}  // namespace
}  // namespace mirvane
