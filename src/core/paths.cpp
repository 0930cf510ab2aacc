/*
 * Works on path text alone: joining and taking a parent both end in cleanPath, and the two lookups
 * at the end are built from those.
 */
#include "core/paths.h"

#include <vector>

namespace mirvane {

std::string cleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // Only a real name can be cancelled. In "../../a" the second ".." finds a kept ".." before
      // it and must stay too.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      // Nothing lies above the root, so "/../a" becomes "/a"; a relative "../a" falls through and
      // keeps its "..".
      if (rooted) continue;
    }
    kept.push_back(element);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

std::string joinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // Parts that are all empty give "", not the "." that cleanPath would make of them.
  return joined.empty() ? "" : cleanPath(joined);
}

std::string parentPath(std::string_view path) {
  // Drop the last element first, then clean: "a/b/.." has the parent "a/b", not ".".
  size_t slash = path.rfind('/');
  // The cut keeps its slash so that "/a" leaves "/"; without it the empty rest would clean to ".".
  return cleanPath(slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1));
}

std::string lastElement(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::array<std::string, 3> sitePaths(std::string_view exePath, std::string_view dataDir) {
  std::string folder = parentPath(exePath);
  return {joinPath({folder, "site.url"}), joinPath({folder, "..", "Resources", "site.url"}),
          joinPath({dataDir, "site.url"})};
}

std::string bundlePath(std::string_view path) {
  std::string current(path);
  for (int level = 0; level < 4; ++level) {
    // For "/Applications/X.app/Contents/MacOS/x" the third parent is the bundle.
    current = parentPath(current);
    if (current.ends_with(".app")) return current;
  }
  return "";
}

}  // namespace mirvane
