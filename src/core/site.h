#pragma once
// The site: its address, the cleaning rule that defines it, what follows from it, and
// the site.url file that carries it.
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"

namespace mirvane {

// The site as the program uses it, all worked out once, when its address is read.
class Site {
 public:
  // The site of an address as a user or a site.url file writes it; none when the text
  // is no acceptable address, or longer than 2,048 bytes.
  static std::optional<Site> parse(std::string_view text);

  // "http" or "https", "://", the host with its port as written, then the decoded
  // path without its trailing "/"s and then without one trailing "/app". User
  // information, query and fragment are dropped.
  const std::string& address() const { return address_; }
  // What a browser writes in the Origin header of the site's pages
  // (core/site_origin.h); "" when no page can have it.
  const std::string& origin() const { return origin_; }
  // The site's app page, which every window opens but an invite's: address +
  // "/app/?desktop=" + the platform's word ("mac", "windows").
  const std::string& appPage() const { return appPage_; }
  // The page of an invite: address + "/i/" + code.
  std::string invitePage(std::string_view code) const;

 private:
  Site(std::string address, std::string origin);

  std::string address_;
  std::string origin_;
  std::string appPage_;
};

// The site a site.url file holds: the first MIRVANE_SITE_URL=<address> in it or,
// without one, the whole file as a bare address; a UTF-8 byte-order mark at its start
// is skipped. None when unreadable or none.
std::optional<Site> siteFromFile(const std::string& path);

// Replaces folder/site.url with the site address and a line feed, creating the folder
// first. Does nothing when site or folder is empty. None once the file says site (or
// there was nothing to save); else why not, which a launch that only keeps the file
// current may ignore.
Failure saveSite(const std::string& folder, const std::string& site);

}  // namespace mirvane
