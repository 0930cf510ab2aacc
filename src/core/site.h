#pragma once
// The site address: the cleaning rule that defines it and the site.url file that
// carries it.
#include <string>
#include <string_view>

namespace mirvane {

// "http" or "https", "://", the host with its port as written, then the decoded path
// without its trailing "/"s and then without one trailing "/app". User information,
// query and fragment are dropped. "" when the text is no acceptable address.
std::string cleanSite(std::string_view text);

// The address a site.url file holds: the first MIRVANE_SITE_URL=<address> in it or,
// without one, the whole file as a bare address. "" when unreadable or none.
std::string siteFromFile(const std::string& path);

// Replaces folder/site.url with the site address and a line feed, creating the folder
// first. Does nothing when site or folder is empty; failures go unnoticed.
void saveSite(const std::string& folder, const std::string& site);

}  // namespace mirvane
