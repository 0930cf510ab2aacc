// Reading string entries of an Info.plist.
#include "core/plist.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

struct PlistCase {
  const char* name;
  const char* plist;
  const char* key;
  // No value means that no string was found for the key; an empty text means the entry is there
  // but holds nothing.
  std::optional<std::string> value;
};

// The string has to be the key's own value: white space may stand between the two, but in the row
// with <true/> the later <string>x</string> belongs to no key and is not taken. A string without
// its closing tag gives no value rather than the part read so far, and a binary list gives none
// either.
TEST(PlistString, TableOfCases) {
  const PlistCase cases[] = {
      {"a key on its line, value on the next", "<dict>\n  <key>CFBundleIdentifier</key>\n  <string>app.mirvane.desktop</string>",
       "CFBundleIdentifier", "app.mirvane.desktop"},
      {"on one line", "<dict><key>A</key><string>1</string><key>B</key><string>2</string></dict>", "B", "2"},
      {"the first of two", "<key>A</key><string>1</string><key>A</key><string>2</string>", "A", "1"},
      {"entities decoded", "<key>A</key><string>Tom &amp; Jerry &lt;3&gt; &quot;x&quot; &apos;</string>", "A",
       "Tom & Jerry <3> \"x\" '"},
      {"an unknown entity kept", "<key>A</key><string>&copy;</string>", "A", "&copy;"},
      {"an empty string", "<key>A</key><string></string>", "A", ""},
      {"a key named inside another key's name is another key", "<key>XA</key><string>1</string>", "A", std::nullopt},
      {"a key whose value is no string", "<key>A</key><true/><string>x</string>", "A", std::nullopt},
      {"a string cut short", "<key>A</key><string>7.7", "A", std::nullopt},
      {"a missing key", "<key>B</key><string>1</string>", "A", std::nullopt},
      {"a binary property list", "bplist00\xd1\x01\x02", "A", std::nullopt},
  };
  for (const PlistCase& c : cases) {
    EXPECT_EQ(plistString(c.plist, c.key), c.value) << c.name;
  }
}

}  // namespace
}  // namespace mirvane
