// The types the wizard's files are served with.
#include <gtest/gtest.h>

#include "core/mime.h"

namespace mirvane {
namespace {

// The upper-case .PNG shows that the extension is matched without regard to case, and README,
// which has none, gets the general binary type. Only the text/ types here carry a charset.
TEST(ContentType, ByExtension) {
  struct Case { const char* name; const char* type; } cases[] = {
      {"index.html", "text/html; charset=utf-8"}, {"app.js", "text/javascript; charset=utf-8"},
      {"logo.svg", "image/svg+xml"}, {"look.css", "text/css; charset=utf-8"}, {"a.PNG", "image/png"},
      {"data.json", "application/json"}, {"README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(contentType(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace mirvane
