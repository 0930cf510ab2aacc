// The wizard's action body, read leniently.
#include <gtest/gtest.h>

#include "core/do_request.h"

namespace mirvane {
namespace {

// Field names match in any case, and a later one replaces an earlier: "a" then "b" gives "b". A
// null leaves the action as it was but empties the options. Option names keep their case, and an
// option that is not a boolean becomes false. A field of the wrong type stays empty without
// spoiling the others.
TEST(DoRequest, DecodesTheFirstValueLeniently) {
  struct Case {
    std::string body;
    bool cut;
    std::string action;
    Options opts;
  } cases[] = {
      {"", false, "", {}},
      {R"({"action":"install","opts":{"launch":true,"games":false}})", false, "install",
       {{"games", false}, {"launch", true}}},
      {R"({"ACTION":"close","Opts":{"Launch":true}})", false, "close", {{"Launch", true}}},
      {R"({"action":1,"opts":{"launch":true}})", false, "", {{"launch", true}}},
      {R"({"action":"install","opts":{"launch":"yes","games":true}})", false, "install",
       {{"games", true}, {"launch", false}}},
      {R"({"action":"install","opts":[true]})", false, "install", {}},
      {R"({"opts":{"games":true},"OPTS":null})", false, "", {}},
      {R"({"action":"a","ACTION":"b"})", false, "b", {}},
      {R"({"action":"a","Action":null})", false, "a", {}},
      {R"({"action":"open"} and then anything)", false, "open", {}},
      {R"({"action":"open"}{"action":"close"})", false, "open", {}},
      {R"({"action":"open"})", true, "open", {}},
      {R"({"action":"open")", false, "", {}},
      {R"({"action":"open","opts":{)", true, "", {}},
      {R"({"action":'open'})", false, "", {}},
      {R"(["open"])", false, "", {}},
      {"  \n", false, "", {}},
      {R"({"pad":)" + std::string(100, '[') + std::string(100, ']') + R"(,"action":"close"})", false, "close", {}},
  };
  for (const auto& c : cases) {
    // A cut body still decodes when its first value is complete; one that breaks off inside that
    // value gives no action and no options.
    DoRequest decoded = decodeDoRequest(c.body, c.cut);
    EXPECT_EQ(decoded.action, c.action) << c.body;
    EXPECT_EQ(decoded.opts, c.opts) << c.body;
  }
}

}  // namespace
}  // namespace mirvane
