#include "core/site.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/files.h"
#include "core/paths.h"
#include "core/patterns.h"
#include "core/site_origin.h"
#include "core/version.h"
#include "text/hex.h"
#include "text/white_space.h"

namespace mirvane {

namespace {

bool hasControl(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// An address bar keeps raw spaces, non-ASCII characters and the like in a path or
// fragment, which the strict grammar refuses. Escaping them lets the parser judge
// everything else; "%" stays as it is so that malformed escapes are still refused.
std::string escapeLoose(std::string_view text) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?%";
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool alnum = (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
    if (alnum || kKept.find(c) != std::string_view::npos) {
      out += c;
      continue;
    }
    out += '%';
    appendHex(out, byte, 2, HexCase::upper);
  }
  return out;
}

// Digits only (Boost.URL 1.81 stops a port at the first non-digit and calls the
// rest path) and at most 65535; an empty port is allowed, as RFC 3986 allows it.
bool validPort(std::string_view port) {
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

std::string_view view(boost::core::string_view text) { return {text.data(), text.size()}; }

// No site needs a longer address, and one that long would be carried into the
// browser's command line and the system's records of the installation.
constexpr size_t kLongestAddress = 2048;

// Notepad starts a UTF-8 file it saves with one.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The text rebuilt for the strict parser: the query dropped unseen, the path and
// fragment escaped loosely. Empty when it has no "scheme://".
std::string strictForm(std::string_view text) {
  const size_t hash = text.find('#');
  std::string_view head = text.substr(0, hash);
  head = head.substr(0, head.find('?'));
  const size_t colon = head.find(':');
  if (colon == std::string_view::npos || head.substr(colon + 1, 2) != "//") return "";
  const size_t pathStart = std::min(head.find('/', colon + 3), head.size());
  std::string strict(head.substr(0, pathStart));
  strict += escapeLoose(head.substr(pathStart));
  if (hash != std::string_view::npos) strict += "#" + escapeLoose(text.substr(hash + 1));
  return strict;
}

}  // namespace

Site::Site(std::string address, std::string origin)
    : address_(std::move(address)), origin_(std::move(origin)), appPage_(address_ + "/app/?desktop=" + std::string(platformWord)) {}

std::optional<Site> Site::parse(std::string_view text) {
  text = trimSpace(text);
  if (text.size() > kLongestAddress || hasControl(text)) return std::nullopt;
  const std::string strict = strictForm(text);
  auto parsed = boost::urls::parse_uri(strict);
  if (!parsed) return std::nullopt;
  const boost::urls::url_view& url = *parsed;

  const auto scheme = url.scheme_id();
  if (scheme != boost::urls::scheme::http && scheme != boost::urls::scheme::https) return std::nullopt;
  if (!url.has_authority() || url.encoded_host().empty()) return std::nullopt;
  if (url.has_port() && !validPort(view(url.port()))) return std::nullopt;
  const std::string_view encodedPath = view(url.encoded_path());
  if (!encodedPath.empty() && !encodedPath.starts_with('/')) return std::nullopt;

  // Never normalize(): it would decode an escaped "/" into a separator.
  std::string path = url.path();
  // A decoded control character could not travel intact in a site file or an argument.
  if (hasControl(path)) return std::nullopt;
  while (path.ends_with('/')) path.pop_back();
  if (path.ends_with("/app")) path.resize(path.size() - 4);

  const std::string_view schemeName = scheme == boost::urls::scheme::https ? "https" : "http";
  std::string address = std::string(schemeName) + "://" + std::string(view(url.encoded_host_and_port())) + path;
  return Site(std::move(address), browserOrigin(schemeName, url.authority()));
}

std::string Site::invitePage(std::string_view code) const { return address_ + "/i/" + std::string(code); }

std::optional<Site> siteFromFile(const std::string& path) {
  const std::optional<std::string> content = readFile(path);
  if (!content) return std::nullopt;
  std::string_view text = *content;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (std::optional<std::string_view> keyed = siteFileRe(text)) return Site::parse(*keyed);
  // A bare address naming MIRVANE is most likely a botched key line: refuse it
  // rather than guess.
  std::optional<Site> bare = Site::parse(text);
  if (bare && bare->address().find("MIRVANE") != std::string::npos) return std::nullopt;
  return bare;
}

Failure saveSite(const std::string& folder, const std::string& site) {
  if (site.empty() || folder.empty()) return std::nullopt;
  const std::string path = joinPath({folder, "site.url"});
  const std::string content = site + "\n";
  // Every launch saves the copy and it almost never changes: a copy that already
  // says the same is left alone rather than rewritten and flushed to disk each time.
  if (readFile(path) == content) return std::nullopt;
  if (writeFile(path, content)) return std::nullopt;
  return path + ": could not be written";
}

}  // namespace mirvane
