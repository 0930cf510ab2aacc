// The program's two pattern matchers against RE2 running the expressions they stand
// for, on any bytes: a difference in whether they match or in what they capture aborts.
// Inputs longer than a few dozen bytes take RE2's DFA path and shorter ones its
// backtracking one, so the seeds hold both.
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/patterns.h"

namespace {

const re2::RE2 siteFile(R"re(MIRVANE_SITE_URL=(https?://[^\s<>"]{3,250}))re", re2::RE2::Quiet);
const re2::RE2 deepLink(R"re(^mirvane://([a-z]+)/([A-Za-z0-9_-]{1,64}))re", re2::RE2::Quiet);

std::optional<std::string> owned(std::optional<std::string_view> found) {
  if (!found) return std::nullopt;
  return std::string(*found);
}

std::optional<std::string> oracle(std::string_view text, const re2::RE2& pattern) {
  std::string group;
  if (!re2::RE2::PartialMatch(text, pattern, &group)) return std::nullopt;
  return group;
}

void expectSame(const char* pattern, const std::optional<std::string>& mine,
                const std::optional<std::string>& re2) {
  if (mine == re2) return;
  std::fprintf(stderr, "%s: matcher %s, RE2 %s\n", pattern, mine ? mine->c_str() : "(none)",
               re2 ? re2->c_str() : "(none)");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  expectSame("siteFileRe", owned(mirvane::siteFileRe(text)), oracle(text, siteFile));

  std::string kind, code;
  std::optional<std::string> re2Link;
  if (re2::RE2::PartialMatch(text, deepLink, &kind, &code)) re2Link = kind + "/" + code;
  std::optional<std::string> link;
  if (auto found = mirvane::deepLinkRe(text)) link = std::string(found->kind) + "/" + std::string(found->code);
  expectSame("deepLinkRe", link, re2Link);
  return 0;
}
