// The installation's and the removal's step lists, run by the one step runner over a
// stand-in platform that notes each call with the progress the page sees then: the
// order, the progress values, the error of each step's failure, and Try again.
#include "core/setup_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/job.h"
#include "support/temp_dir.h"

namespace mirvane {
namespace {

class FakeSetup final : public SetupSeam {
 public:
  explicit FakeSetup(const Job& job) : job_(job) {}

  Failure findSource() override { return call("findSource"); }
  Failure prepare() override { return call("prepare"); }
  Failure closeAgent() override { return call("closeAgent"); }
  Failure placeCopy() override { return call("placeCopy"); }
  Failure clearDownloadMark() override { return call("clearDownloadMark"); }
  Failure placeShortcuts(const Options& opts) override {
    return call("placeShortcuts" + std::string(option(opts, "desktop") ? " desktop" : ""));
  }
  Failure writeRegistrations(const std::string& site, const Options& opts) override {
    return call("writeRegistrations " + site + (option(opts, "autostart") ? " autostart" : ""));
  }
  Failure findInstallation() override { return call("findInstallation"); }
  Failure closeRunning() override { return call("closeRunning"); }
  Failure removeShortcuts() override { return call("removeShortcuts"); }
  Failure removeRegistrations() override { return call("removeRegistrations"); }
  Failure removeFiles(bool keep) override { return call(keep ? "removeFiles keep" : "removeFiles"); }

  std::string failing;             // the call that fails, with "why <call>"
  std::vector<std::string> calls;  // each call, after the step and percentage then

 private:
  Failure call(const std::string& name) {
    const std::string status = job_.status();
    calls.push_back(name + " @ " + status.substr(0, status.find(",\"done\"")));
    if (name == failing) return "why " + name;
    return std::nullopt;
  }
  const Job& job_;
};

using StepList = std::function<std::vector<Step>(SetupSeam&, const SetupChoices&)>;

struct ListCase {
  const char* name;
  StepList steps;
  std::vector<std::string> calls;  // in order, with the step shown
  std::vector<std::string> errors;  // the error of each call's failure, in the same order
  std::string last;                 // the status of a run that went through
};

std::string at(const char* step, int pct) {
  return std::string("{\"step\":\"") + step + "\",\"pct\":" + std::to_string(pct);
}

const ListCase kLists[] = {
    {"the Mac's installation",
     [](SetupSeam& seam, const SetupChoices& choices) { return bundleInstallation(seam, choices); },
     {"findSource @ " + at("", 0), "closeAgent @ " + at("s_prep", 6), "placeCopy @ " + at("s_copy", 20),
      "clearDownloadMark @ " + at("s_cfg", 62), "writeRegistrations https://example.test autostart @ " + at("s_reg", 82)},
     {"e_bundle", "e_close", "e_copy", "e_copy", "e_reg"},
     at("s_done", 100)},
    {"the Mac's removal", [](SetupSeam& seam, const SetupChoices& choices) { return bundleRemoval(seam, option(choices.opts, "keep")); },
     {"findInstallation @ " + at("u_close", 10), "closeRunning @ " + at("u_close", 10),
      "removeRegistrations @ " + at("u_reg", 40), "removeFiles keep @ " + at("u_files", 70)},
     {"e_folders", "e_close", "e_unreg", "e_files"},
     at("u_done", 100)},
    {"Windows' installation",
     [](SetupSeam& seam, const SetupChoices& choices) { return executableInstallation(seam, choices); },
     {"findSource @ " + at("", 0), "prepare @ " + at("s_prep", 6), "closeAgent @ " + at("s_close", 14),
      "placeCopy @ " + at("s_copy", 30), "clearDownloadMark @ " + at("s_copy", 30),
      "placeShortcuts desktop @ " + at("s_short", 65),
      "writeRegistrations https://example.test autostart @ " + at("s_reg", 82)},
     {"e_dir", "e_dir", "e_close", "e_copy", "e_copy", "e_short", "e_reg"},
     at("s_done", 100)},
    {"Windows' removal",
     [](SetupSeam& seam, const SetupChoices& choices) { return executableRemoval(seam, option(choices.opts, "keep")); },
     {"findInstallation @ " + at("u_close", 10), "closeRunning @ " + at("u_close", 10),
      "removeShortcuts @ " + at("u_short", 30), "removeRegistrations @ " + at("u_reg", 50),
      "removeFiles keep @ " + at("u_files", 70)},
     {"e_folders", "e_close", "e_unshort", "e_unreg", "e_files"},
     at("u_done", 100)},
};

class SetupStepsTest : public testing::Test {
 protected:
  bool run(const ListCase& list) { return runSteps(list.steps(setup, choices), job); }
  static std::string name(const std::string& call) { return call.substr(0, call.find(" @ ")); }

  test::TempDir root;
  SetupChoices choices{root / "data", "https://example.test",
                       {{"autostart", true}, {"desktop", true}, {"games", false}, {"keep", true}}};
  Job job;
  FakeSetup setup{job};
};

TEST_F(SetupStepsTest, EachListCallsItsStepsInOrderAndEndsDone) {
  for (const ListCase& list : kLists) {
    SCOPED_TRACE(list.name);
    setup.calls.clear();
    ASSERT_TRUE(run(list));
    EXPECT_EQ(setup.calls, list.calls);
    EXPECT_EQ(job.status(), list.last + ",\"done\":true,\"error\":\"\"}");
  }
  EXPECT_EQ(readFile(root / "data/site.url"), "https://example.test\n");
  EXPECT_NE(readFile(root / "data/prefs.json").value_or("").find("\"games\": false"), std::string::npos);
}

// Each failure stops at its step with the catalogue's message and the reason; the
// steps before stay done, none after runs, and Try again runs the list whole.
TEST_F(SetupStepsTest, AFailureStopsAtItsStepAndTryAgainFinishes) {
  for (const ListCase& list : kLists) {
    ASSERT_EQ(list.calls.size(), list.errors.size()) << list.name;
    for (std::size_t failing = 0; failing < list.calls.size(); ++failing) {
      const std::string call = list.calls[failing];
      SCOPED_TRACE(std::string(list.name) + ": " + call);
      setup.calls.clear();
      setup.failing = name(call);
      EXPECT_FALSE(run(list));
      EXPECT_EQ(setup.calls, std::vector<std::string>(list.calls.begin(), list.calls.begin() + failing + 1));
      const std::string shown = call.substr(call.find(" @ ") + 3);
      EXPECT_EQ(job.status(), shown + ",\"done\":false,\"error\":\"" + list.errors[failing] + "|why " + name(call) + "\"}");

      setup.failing.clear();
      setup.calls.clear();
      EXPECT_TRUE(run(list));
      EXPECT_EQ(setup.calls, list.calls);
    }
  }
}

// The choices are the one step both installations share: a data folder that cannot
// be written fails it, with the file named, before anything is registered.
TEST_F(SetupStepsTest, ChoicesThatCannotBeSavedStopTheInstallation) {
  writeFile(choices.dataDir, "a file where the data folder goes");
  for (const ListCase& list : {kLists[0], kLists[2]}) {
    SCOPED_TRACE(list.name);
    setup.calls.clear();
    EXPECT_FALSE(run(list));
    EXPECT_EQ(name(setup.calls.back()), "clearDownloadMark");
    const std::string status = job.status();
    EXPECT_NE(status.find("\"step\":\"s_cfg\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"error\":\"e_save|" + choices.dataDir + "/site.url: could not be written\""),
              std::string::npos)
        << status;
  }
}

// The data folder keeps the choices for an installation after a removal that kept
// it: the shortcuts too where the list makes them, the Mac's file as it always was.
TEST_F(SetupStepsTest, TheChoicesKeptAreThoseTheListMakes) {
  struct Case {
    const ListCase& list;
    const char* prefs;
  } cases[] = {
      {kLists[0], R"({"games":false,"autostart":true,"last_check":0,"lang":""})"},
      {kLists[2], R"({"games":false,"autostart":true,"last_check":0,"lang":"","desktop":true,"startmenu":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.name);
    removeFile(choices.dataDir + "/prefs.json");
    ASSERT_TRUE(run(c.list));
    std::string compact = readFile(choices.dataDir + "/prefs.json").value_or("");
    std::erase_if(compact, [](char ch) { return ch == '\n' || ch == ' '; });
    EXPECT_EQ(compact, c.prefs);
  }
}

}  // namespace
}  // namespace mirvane
