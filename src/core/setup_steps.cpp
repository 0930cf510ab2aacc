/*
 * Builds the step lists that install or remove a copy, and stores the user's choices as one of the
 * steps. Building a list runs nothing: its lambdas do the work when runSteps calls them in order.
 * They hold the seam by reference, so it must outlive the list, while the choices and keep are
 * copied in.
 */
#include "core/setup_steps.h"

#include "core/prefs.h"
#include "core/site.h"

namespace mirvane {

Failure SetupSeam::placeShortcuts(const Options&) { return std::nullopt; }
Failure SetupSeam::removeShortcuts() { return std::nullopt; }

Failure saveChoices(const SetupChoices& choices, ShortcutChoices shortcuts) {
  // A failed write of the site returns before the prefs file is touched. An empty site or dataDir
  // counts as success here.
  if (Failure failed = saveSite(choices.dataDir, choices.site)) return failed;
  Prefs stored = loadPrefs(choices.dataDir);
  stored.games = option(choices.opts, "games");
  stored.autostart = option(choices.opts, "autostart");
  // With none, desktop and startmenu are written back as loaded, whatever the options hold.
  if (shortcuts == ShortcutChoices::kept) {
    stored.desktop = option(choices.opts, "desktop");
    stored.startmenu = option(choices.opts, "startmenu");
  }
  return savePrefs(choices.dataDir, stored);
}

// Two steps share s_cfg and 62, so the page stands still between them; only the error key, e_copy
// or e_save, tells which one failed.
std::vector<Step> bundleInstallation(SetupSeam& seam, const SetupChoices& choices) {
  return {
      {"", 0, "e_bundle", [&seam] { return seam.findSource(); }},
      {"s_prep", 6, "e_close", [&seam] { return seam.closeAgent(); }},
      {"s_copy", 20, "e_copy", [&seam] { return seam.placeCopy(); }},
      {"s_cfg", 62, "e_copy", [&seam] { return seam.clearDownloadMark(); }},
      {"s_cfg", 62, "e_save", [choices] { return saveChoices(choices, ShortcutChoices::none); }},
      {"s_reg", 82, "e_reg", [&seam, choices] { return seam.writeRegistrations(choices.site, choices.opts); }},
      {"s_done", 100, "", {}},
  };
}

// Registrations go before files, so a run that stops between the two leaves none naming a deleted
// copy.
std::vector<Step> bundleRemoval(SetupSeam& seam, bool keep) {
  return {
      {"u_close", 10, "e_folders", [&seam] { return seam.findInstallation(); }},
      {"u_close", 10, "e_close", [&seam] { return seam.closeRunning(); }},
      {"u_reg", 40, "e_unreg", [&seam] { return seam.removeRegistrations(); }},
      {"u_files", 70, "e_files", [&seam, keep] { return seam.removeFiles(keep); }},
      {"u_done", 100, "", {}},
  };
}

// The shortcuts start the copy, so they follow placeCopy. The choices are saved earlier and stay
// saved if step 65 or 82 fails.
std::vector<Step> executableInstallation(SetupSeam& seam, const SetupChoices& choices) {
  return {
      {"", 0, "e_dir", [&seam] { return seam.findSource(); }},
      {"s_prep", 6, "e_dir", [&seam] { return seam.prepare(); }},
      {"s_close", 14, "e_close", [&seam] { return seam.closeAgent(); }},
      {"s_copy", 30, "e_copy", [&seam] { return seam.placeCopy(); }},
      {"s_copy", 30, "e_copy", [&seam] { return seam.clearDownloadMark(); }},
      {"s_cfg", 50, "e_save", [choices] { return saveChoices(choices, ShortcutChoices::kept); }},
      {"s_short", 65, "e_short", [&seam, choices] { return seam.placeShortcuts(choices.opts); }},
      {"s_reg", 82, "e_reg", [&seam, choices] { return seam.writeRegistrations(choices.site, choices.opts); }},
      {"s_done", 100, "", {}},
  };
}

std::vector<Step> executableRemoval(SetupSeam& seam, bool keep) {
  return {
      {"u_close", 10, "e_folders", [&seam] { return seam.findInstallation(); }},
      {"u_close", 10, "e_close", [&seam] { return seam.closeRunning(); }},
      {"u_short", 30, "e_unshort", [&seam] { return seam.removeShortcuts(); }},
      {"u_reg", 50, "e_unreg", [&seam] { return seam.removeRegistrations(); }},
      {"u_files", 70, "e_files", [&seam, keep] { return seam.removeFiles(keep); }},
      {"u_done", 100, "", {}},
  };
}

}  // namespace mirvane
