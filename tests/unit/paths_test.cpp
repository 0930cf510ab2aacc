#include "core/paths.h"

#include <gtest/gtest.h>

#include "core/places.h"

namespace mirvane {
namespace {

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

TEST(Places, FollowHomeAndTmpdir) {
  struct Case {
    const char* home;
    const char* tmpdir;
    const char* data;
    const char* homeApplications;
    const char* wizardProfile;
  } cases[] = {
      {"/Users/ayla", "/var/folders/x/T/", "/Users/ayla/Library/Application Support/Mirvane",
       "/Users/ayla/Applications", "/var/folders/x/T/mirvane-setup-ui"},
      {"/Users/ayla//", "/private/tmp", "/Users/ayla/Library/Application Support/Mirvane",
       "/Users/ayla/Applications", "/private/tmp/mirvane-setup-ui"},
      {"/", "", "/Library/Application Support/Mirvane", "/Applications", "/tmp/mirvane-setup-ui"},
      // Without a home the data directory is taken against the working folder, but
      // there is no home Applications folder at all.
      {"", "", "Library/Application Support/Mirvane", "", "/tmp/mirvane-setup-ui"},
  };
  for (const auto& c : cases) {
    Places places = systemPlaces("/x/Mirvane.app/Contents/MacOS/Mirvane", c.home, c.tmpdir);
    EXPECT_EQ(places.executable, "/x/Mirvane.app/Contents/MacOS/Mirvane");
    EXPECT_EQ(places.home, c.home);
    EXPECT_EQ(places.dataDir, c.data) << c.home;
    EXPECT_EQ(places.profileDir, std::string(c.data) + "/Profile") << c.home;
    EXPECT_EQ(places.homeApplications, c.homeApplications) << c.home;
    EXPECT_EQ(places.wizardProfileDir, c.wizardProfile) << c.tmpdir;
    EXPECT_EQ(places.applications, "/Applications");
    EXPECT_EQ(places.copyName, "Mirvane.app");
    EXPECT_EQ(places.lsregister,
              "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/"
              "lsregister");
  }
}

// A HOME that is no absolute path counts as none: it would be taken against the
// working folder, and may read as an option to the programs it is handed to.
TEST(Places, ARelativeHomeIsNone) {
  for (const char* home : {"-delete", "Users/ayla", "./home", "~"}) {
    Places places = systemPlaces("/x/Mirvane.app/Contents/MacOS/Mirvane", home, "");
    EXPECT_EQ(places.home, "") << home;
    EXPECT_EQ(places.homeApplications, "") << home;
    EXPECT_EQ(places.dataDir, "Library/Application Support/Mirvane") << home;
  }
}

TEST(Paths, SitePaths) {
  const std::string data = "/Users/ayla/Library/Application Support/Mirvane";
  using Paths = std::array<std::string, 3>;
  EXPECT_EQ(sitePaths("/Applications/Mirvane.app/Contents/MacOS/Mirvane", data),
            (Paths{"/Applications/Mirvane.app/Contents/MacOS/site.url",
                   "/Applications/Mirvane.app/Contents/Resources/site.url", data + "/site.url"}));
  EXPECT_EQ(sitePaths("/usr/bin/mirvane", data),
            (Paths{"/usr/bin/site.url", "/usr/Resources/site.url", data + "/site.url"}));
  // An unresolvable executable path: the working folder and its parent.
  EXPECT_EQ(sitePaths("", data), (Paths{"site.url", "../Resources/site.url", data + "/site.url"}));
  // Without a home, the data directory is relative.
  EXPECT_EQ(sitePaths("/a/Mirvane.app/Contents/MacOS/Mirvane", "Library/Application Support/Mirvane")[2],
            "Library/Application Support/Mirvane/site.url");
}

}  // namespace
}  // namespace mirvane
