/*
 * Picks a Content-Type by looking up the text from the file name's last dot in a fixed table.
 */
#include "core/mime.h"

#include "text/ascii.h"

namespace mirvane {
namespace {

struct Type {
  std::string_view extension;
  std::string_view contentType;
};

constexpr Type kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain; charset=utf-8"},
};

}  // namespace

std::string_view contentType(std::string_view fileName) {
  // Only the last dot counts: "app.min.JS" gives ".JS", which matches ".js". A dot in a folder
  // name, as in "a.b/c", gives ".b/c", which no entry matches.
  auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // The dot stays in, as the table's entries carry it.
  const std::string_view extension = fileName.substr(dot);
  for (const Type& type : kTypes)
    if (asciiCaseEqual(type.extension, extension)) return type.contentType;
  return "application/octet-stream";
}

}  // namespace mirvane
