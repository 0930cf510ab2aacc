#pragma once
// Removal run from the installed copy itself (Settings -> Apps starts
// "<copy> --uninstall"): a running executable cannot be deleted, but it can be
// renamed. The copy moves itself out of the install folder into the temporary
// folder, so the folder goes at once; a helper started from a second temporary copy
// waits for this process to end and deletes the moved one, and is itself opened for
// deletion on close, so it goes as it ends. No shell, and no path on any command
// line: the helper works out both file names from the process id it is given.
#include "core/argv.h"
#include "core/failure.h"

namespace mirvane {

// Moves the running executable out of the install folder. None once it has; else why.
Failure moveSelfAside();

// Starts the helper that deletes the moved executable once this process has ended,
// once per process. Whether it runs.
bool startCleanup();

// The helper's own work, for the arguments "--finish-removal <id>": waits for the
// process to end and deletes its moved executable. Whether args asked for it.
bool finishRemoval(const Argv& args);

// Deletes what earlier removals left in the temporary folder and no process runs.
void clearRemovalRemains();

}  // namespace mirvane
