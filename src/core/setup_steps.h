#pragma once
// The installation and the removal as step lists over what each platform does to
// the machine. The order, the progress the page shows and the error each failure
// shows are here, once, and tested with a stand-in platform; how a copy is placed,
// registered, closed and removed is the platform's (system/<platform>/).
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/options.h"
#include "core/steps.h"

namespace mirvane {

// What a platform does to put Mirvane on the machine and to take it off. Each call
// is one step's work: none when it went through, else why not. An implementation
// may keep what one call found for the next (the copy placed, the copies surveyed).
class SetupSeam {
 public:
  virtual ~SetupSeam() = default;

  // The installation.
  // What is to be copied, and where to, are known.
  virtual Failure findSource() = 0;
  // The folders and the remains of earlier runs made ready for the copy. A platform
  // whose copy makes its own folders has nothing to do here.
  virtual Failure prepare() { return std::nullopt; }
  // The running agent, an earlier copy, and the app's windows have ended before the
  // copy is replaced.
  virtual Failure closeAgent() = 0;
  // The copy lies in place, whole.
  virtual Failure placeCopy() = 0;
  // The copy no longer carries the mark of a download: it is the user's own program.
  virtual Failure clearDownloadMark() = 0;
  // The shortcuts chosen in opts start the copy; Mirvane's others are gone. A
  // platform that makes no shortcuts has none to place.
  virtual Failure placeShortcuts(const Options& opts);
  // The system knows the copy: start at login as opts chooses, its links, its entry
  // among the installed programs.
  virtual Failure writeRegistrations(const std::string& site, const Options& opts) = 0;

  // The removal.
  // The installation's folders are known: without them nothing of it can be told apart.
  virtual Failure findInstallation() = 0;
  // The agent, then Mirvane's windows, have ended.
  virtual Failure closeRunning() = 0;
  // Mirvane's shortcuts are gone; anyone else's stay.
  virtual Failure removeShortcuts();
  // Nothing in the system starts or names a copy any more.
  virtual Failure removeRegistrations() = 0;
  // Every installed copy is gone and, unless kept, the data folder.
  virtual Failure removeFiles(bool keep) = 0;
};

// What the user chose on the page, and where it is kept.
struct SetupChoices {
  std::string dataDir;  // prefs.json and site.url
  std::string site;
  Options opts;
};

// Whether the platform makes shortcuts, whose choices are then kept too.
enum class ShortcutChoices { none, kept };

// The site and the choices of games and start at login, and of the shortcuts where
// the platform makes them, kept in the data folder, the prefs file's other fields as
// they were: the next installation offers them again when the machine has nothing
// of Mirvane's to read them from. None once both are written; else why not: a choice
// that is lost is no installation that went through.
Failure saveChoices(const SetupChoices& choices, ShortcutChoices shortcuts);

// The Mac's: an application bundle copied into an Applications folder, no shortcuts.
std::vector<Step> bundleInstallation(SetupSeam& seam, const SetupChoices& choices);
std::vector<Step> bundleRemoval(SetupSeam& seam, bool keep);

// Windows': one executable in the per-user program folder, with its shortcuts.
std::vector<Step> executableInstallation(SetupSeam& seam, const SetupChoices& choices);
std::vector<Step> executableRemoval(SetupSeam& seam, bool keep);

}  // namespace mirvane
