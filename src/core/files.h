#pragma once
// File-system calls of the program. Every data file is written through writeFile.
#include <optional>
#include <string>

#include "core/failure.h"

namespace mirvane {

std::optional<std::string> readFile(const std::string& path);

// Replaces the file at path as a whole: the content goes to a temporary file in the
// same folder, is flushed and renamed over the target, so a reader or a crash never
// meets a half-written file. A new file gets 0644; an existing one keeps its mode.
// Missing folders on the way are created, 0755.
bool writeFile(const std::string& path, std::string_view content);

// Creates the folder with every missing parent, permissions 0755.
bool makeDirs(const std::string& path);
// Creates the one folder, its parent being there, permissions 0755; whether it is
// there now.
bool makeDir(const std::string& path);

// Removes whatever is at path, recursively: a link, at path or inside, goes as
// itself and is never followed. None once nothing is left at path (or nothing was);
// else why not.
Failure removeTree(const std::string& path);
// Removes the file or link at path. None once it is gone (or was never there); else
// why not.
Failure removeFile(const std::string& path);

bool exists(const std::string& path);  // symbolic links followed
bool isDir(const std::string& path);   // symbolic links followed
// Whether both paths name one file that exists, however each is spelt (case, links,
// short names); no file is ever the same as a missing one.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace mirvane
