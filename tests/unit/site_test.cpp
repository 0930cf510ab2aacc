#include "core/site.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/files.h"
#include "support/temp_dir.h"

namespace mirvane {
namespace {

namespace fs = std::filesystem;

// The address of the site a text names, or "" when it names none.
std::string addressOf(const std::optional<Site>& site) { return site ? site->address() : ""; }

std::string repeat(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(CleanSite, Accepts) {
  struct Case { std::string in; std::string out; } cases[] = {
      {"https://example.com", "https://example.com"},
      {" \t\r\n https://example.com/ \n\n", "https://example.com"},
      {"\u00A0\u3000\v\u2028https://example.com\u0085\u2003\f", "https://example.com"},
      // Scheme lower-cased, host as written.
      {"HTTP://Example.COM/Path/", "http://Example.COM/Path"},
      {"HtTpS://h", "https://h"},
      {"https://user:pw@example.com:8443/x?q=1#frag", "https://example.com:8443/x"},
      {"http://example.com:80/", "http://example.com:80"},
      {"http://example.com:0080", "http://example.com:0080"},
      {"http://example.com:65535", "http://example.com:65535"},
      {"http://example.com:/x", "http://example.com:/x"},
      {"http://[::1]:8080/app/", "http://[::1]:8080"},
      {"http://[2001:DB8::1]/x", "http://[2001:DB8::1]/x"},
      {"http://[::ffff:10.0.0.1]", "http://[::ffff:10.0.0.1]"},
      {"http://10.0.0.1:3000/", "http://10.0.0.1:3000"},
      {"http://ex%41mple.com", "http://ex%41mple.com"},
      // The path comes out decoded; raw spaces and non-ASCII text are kept.
      {"http://h/a%20b", "http://h/a b"},
      {"http://h/a b/ç", "http://h/a b/ç"},
      {"http://h/%C3%A7%2F", "http://h/ç"},
      {"http://h/a\"<>{}|\\^`[]", "http://h/a\"<>{}|\\^`[]"},
      // Whatever follows "?" or "#" is dropped unchecked, escapes included.
      {"http://h/x?%zz", "http://h/x"},
      {"http://h?x=/y/app", "http://h"},
      {"http://h/x#a#b c", "http://h/x"},
      // Trailing "/"s go first, then one "/app".
      {"http://h/x/app/", "http://h/x"},
      {"http://h/app", "http://h"},
      {"http://h/app/app", "http://h/app"},
      {"http://h/x//app", "http://h/x/"},
      {"http://h/x/app//", "http://h/x"},
      {"http://h/app/x", "http://h/app/x"},
      {"http://h/application", "http://h/application"},
      {"http://h/APP", "http://h/APP"},
      {"http://h///", "http://h"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressOf(Site::parse(c.in)), c.out) << c.in;
}

TEST(CleanSite, Rejects) {
  const std::string cases[] = {
      "", " \n ",
      // No scheme, another scheme, no authority.
      "example.com", "//example.com/x", "ftp://example.com", "mailto:a@example.com", "http:example.com",
      "http:/example.com", "\xEF\xBB\xBFhttps://example.com",
      // No host.
      "http://", "http:///x", "http://user@/x", "http://:80/", "http://?q", "http://#f",
      // A control character anywhere, also once decoded.
      "http://h/a\x01z", "http://h/a\tb", "http://a\nhttp://b", "http://h/\x7f", "http://h/?a\x01",
      "http://h/#\x1f", std::string("http://h/a\0b", 12), "http://h/a%00b", "http://h/a%0Ab",
      // Malformed escapes outside the query.
      "http://h/%zz", "http://h/%4", "http://h/%", "http://h/#%zz", "http://u%zz@h/", "http://h%zz/",
      // Ports.
      "http://h:80a/", "http://h:8o", "http://h:65536/", "http://h:99999/", "http://h:-1/",
      "http://h:123456789012345678901/",
      // Characters a host may not hold.
      "http://exa mple.com/", "http://host\\evil.com/", "http://ex<ample.com", "http://caf\u00e9.com/",
      "http://a@b@host/", "http://[::1/", "http://::1/", "http://[::1%25lo]/", "http://h_\"/",
  };
  for (const auto& c : cases) EXPECT_FALSE(Site::parse(c)) << c;
}

// What a browser writes in the Origin header of a page of the site; the expected
// values are those of the URL Standard's origin serialization (new URL(x).origin).
TEST(SiteOrigin, IsTheOriginABrowserWrites) {
  struct Case { std::string site; std::string origin; } cases[] = {
      {"https://mirvane.example", "https://mirvane.example"},
      {"https://Mirvane.EXAMPLE:443/app/", "https://mirvane.example"},
      {"http://mirvane.example:80/x", "http://mirvane.example"},
      {"http://mirvane.example:443", "http://mirvane.example:443"},
      {"https://mirvane.example:80", "https://mirvane.example:80"},
      {"http://example.com:0080", "http://example.com"},
      {"http://example.com:08080", "http://example.com:8080"},
      {"http://example.com:/x", "http://example.com"},
      {"http://127.0.0.1:3000/app/", "http://127.0.0.1:3000"},
      {"https://example.com./", "https://example.com."},
      {"https://xn--bcher-kva.example", "https://xn--bcher-kva.example"},
      // Escapes of ASCII characters in the host are undone.
      {"http://ex%41mple.com", "http://example.com"},
      // IPv6 literals keep their brackets and take their shortest form.
      {"http://[::1]:8080/app/", "http://[::1]:8080"},
      {"http://[2001:DB8::1]/x", "http://[2001:db8::1]"},
      {"http://[0:0:0:0:0:0:0:1]", "http://[::1]"},
      {"http://[::]:80", "http://[::]"},
      {"http://[1:0:0:2:0:0:0:3]", "http://[1:0:0:2::3]"},
      {"http://[1:0:0:2:0:0:3:4]", "http://[1::2:0:0:3:4]"},
      {"http://[0:0:1:0:0:0:0:0]", "http://[0:0:1::]"},
      {"http://[1:0:2:3:4:5:6:7]", "http://[1:0:2:3:4:5:6:7]"},
      {"http://[::ffff:10.0.0.1]", "http://[::ffff:a00:1]"},
      // A host that is not plain ASCII reaches the Origin header as an IDNA A-label
      // (here https://xn--bcher-kva.example), which is not derived: no origin at all.
      {"https://b%C3%BCcher.example", ""},
      {"https://%C3%A9xample.com", ""},
      // An escaped character that no domain may hold leaves an address no browser opens.
      {"https://a%2Fb/x", ""},
      {"https://mirvane.example%40evil.test", ""},
      {"https://a%25b", ""},
      {"https://a%20b", ""},
  };
  for (const auto& c : cases) {
    const std::optional<Site> site = Site::parse(c.site);
    ASSERT_TRUE(site) << c.site;
    EXPECT_EQ(site->origin(), c.origin) << c.site;
  }
}

class SiteFile : public testing::Test {
 protected:
  std::string put(const std::string& content) {
    std::string path = dir_ + "/site.url";
    std::ofstream(test::fsPath(path), std::ios::binary | std::ios::trunc) << content;
    return path;
  }

  test::TempDir root_;
  const std::string& dir_ = root_.path();
};

TEST_F(SiteFile, Reads) {
  const std::string longTail = repeat("\u00e9", 300);
  struct Case { std::string content; std::string out; } cases[] = {
      {"https://example.com\n", "https://example.com"},
      {"\n\n  https://example.com/app/  \n\n", "https://example.com"},
      {"HTTPS://Example.com", "https://Example.com"},
      {"", ""},
      {"https://a.example\nhttps://b.example\n", ""},
      {"# site\nMIRVANE_SITE_URL=https://example.com/app\nOTHER=1\n", "https://example.com"},
      {"xMIRVANE_SITE_URL=https://example.com/x<y", "https://example.com/x"},
      // The first occurrence followed by a scheme and three allowed characters wins.
      {"MIRVANE_SITE_URL=http://x\nMIRVANE_SITE_URL=https://b.example\nMIRVANE_SITE_URL=https://c.example",
       "https://b.example"},
      // ...and alone: when the cleaning rule refuses it, nothing else is tried.
      {"MIRVANE_SITE_URL=http:///path\nMIRVANE_SITE_URL=https://good.example\n", ""},
      {"MIRVANE_SITE_URL=\"https://example.com\"", ""},
      {"MIRVANE_SITE_URL= https://example.com", ""},
      // The capital word is refused in the bare form only.
      {"https://MIRVANE.example.com", ""},
      {"https://h/%4DIRVANE", ""},
      {"https://mirvane.example.com", "https://mirvane.example.com"},
      {"MIRVANE_SITE_URL=https://MIRVANE.example.com", "https://MIRVANE.example.com"},
      // The byte-order mark Notepad writes at the start is skipped; anywhere else it
      // is part of the text.
      {"\xEF\xBB\xBFhttps://example.com\r\n", "https://example.com"},
      {"\xEF\xBB\xBFMIRVANE_SITE_URL=https://example.com", "https://example.com"},
      {"\n\xEF\xBB\xBFhttps://example.com", ""},
      // 2,048 bytes at most, the white space around them aside.
      {"https://h/" + repeat("a", 2038) + "\n", "https://h/" + repeat("a", 2038)},
      {"https://h/" + repeat("a", 2039), ""},
      // A vertical tab is no end of the value: inside, the address is refused;
      // at its end, the cleaning rule trims it.
      {"MIRVANE_SITE_URL=https://ex\vample.com", ""},
      {"MIRVANE_SITE_URL=https://example.com\v\n", "https://example.com"},
      // The value is cut after 250 code points, not bytes.
      {"MIRVANE_SITE_URL=https://h/" + longTail, "https://h/" + repeat("\u00e9", 248)},
      {"MIRVANE_SITE_URL=https://h/" + repeat("a", 300), "https://h/" + repeat("a", 248)},
  };
  for (const auto& c : cases) EXPECT_EQ(addressOf(siteFromFile(put(c.content))), c.out) << c.content;
}

TEST_F(SiteFile, UnreadableGivesNone) {
  EXPECT_FALSE(siteFromFile(dir_ + "/absent/site.url"));
  EXPECT_FALSE(siteFromFile(dir_));  // a folder
}

TEST_F(SiteFile, SaveCreatesFoldersAndReplaces) {
  const std::string folder = dir_ + "/a/b/Mirvane";
  saveSite(folder, "https://example.com/x y");
  EXPECT_EQ(readFile(folder + "/site.url"), "https://example.com/x y\n");

  saveSite(folder, "http://h");
  EXPECT_EQ(readFile(folder + "/site.url"), "http://h\n");
  EXPECT_EQ(addressOf(siteFromFile(folder + "/site.url")), "http://h");
}

TEST_F(SiteFile, SaveNeedsAddressAndFolder) {
  saveSite(dir_ + "/none", "");
  EXPECT_FALSE(exists(dir_ + "/none"));

  const fs::path cwd = fs::current_path();
  fs::current_path(test::fsPath(dir_));
  saveSite("", "http://h");
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(test::fsPath(dir_)));
}

TEST_F(SiteFile, FailedReplaceLeavesNoTrace) {
  // A folder where the file should be: the rename must fail, the folder must
  // survive, and no temporary file may be left behind.
  fs::create_directory(test::fsPath(dir_ + "/site.url"));
  saveSite(dir_, "http://h");
  EXPECT_TRUE(isDir(dir_ + "/site.url"));
  EXPECT_EQ(std::distance(fs::directory_iterator(test::fsPath(dir_)), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace mirvane
