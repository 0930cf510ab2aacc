#pragma once
// Removal run from the installed copy itself (Settings -> Apps starts
// "<copy> --uninstall"): a running executable cannot be deleted, but it can be
// renamed. The copy moves itself out of the install folder to a file beside that
// folder, in the folder that holds it: on the same volume, so that the move is a
// rename and never a copy, which Windows cannot finish for a running image. A helper
// started from a second copy there waits for this process to end and deletes the
// moved one, and is itself opened for deletion on close, so it goes as it ends. No
// shell, and no path on any command line: the helper finds the moved copy beside its
// own file by the process id it is given.
#include <string>

#include "core/argv.h"
#include "core/failure.h"
#include "core/places.h"

namespace mirvane {

// Where the removal puts the moved copy and the helper: the folder that holds the
// install folder; "" without one.
std::string removalPlace(const Places& places);

// The path the running copy moves to in place, as Windows shows it: what stays there
// when no helper runs.
std::string movedCopy(const std::string& place);

// Moves the running executable out of the install folder into place. None once it
// has; else why.
Failure moveSelfAside(const Places& places, const std::string& place);

// Starts the helper beside the moved executable that deletes it once this process
// has ended, once per process. Whether it runs.
bool startCleanup(const std::string& place);

// The helper's own work, for the arguments "--finish-removal <id>": waits for the
// process to end and deletes its moved executable. Whether args asked for it.
bool finishRemoval(const Argv& args);

// Deletes what earlier removals left, beside the install folder and in the temporary
// folder where earlier versions put it, that no process runs.
void clearRemovalRemains(const Places& places);

}  // namespace mirvane
