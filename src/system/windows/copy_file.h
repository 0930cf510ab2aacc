#pragma once
// The Windows copy of Mirvane.exe: put in place whole, through a temporary name, and
// over a running copy too.
#include <string>

#include "core/failure.h"
#include "core/platform.h"

namespace mirvane {

// Copies source to destination through destination's name with ".new" appended and
// a rename, so the destination is never half written. An earlier copy that is still
// locked (its process ending, or a scan holding it) is waited for, for at most
// timings.quitBound, then renamed aside; the next installation or removal clears
// it. None when the copy lies in place; else why not.
Failure placeCopy(const Platform& platform, const std::string& source, const std::string& destination);

// Removes the earlier copies that placeCopy left aside beside destination; what is
// still locked stays for the next time.
void clearAside(const std::string& destination);

// Removes the file's Zone.Identifier stream, the mark a browser gives a download:
// the installed copy is the user's own program, not a file from the web. Whether it
// is gone (or never was there).
bool clearDownloadMark(const std::string& file);

}  // namespace mirvane
