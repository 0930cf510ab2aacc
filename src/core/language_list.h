#pragma once
// The user's language from the list of preferred languages that
// `defaults read -g AppleLanguages` prints:
//   (
//       tr,
//       "en-US"
//   )
// An entry goes without quotes when it needs none.
#include <optional>
#include <string>
#include <string_view>

namespace mirvane {

// The language subtag of the first entry whose subtag has two letters, lower-cased:
// "tr" of tr, "zh" of "zh-Hans-CN", "en" of "EN-us". An entry with a longer subtag,
// such as "fil-PH", passes on to the next. None when no entry decides.
std::optional<std::string> firstLanguage(std::string_view list);

// The language of a locale name from the environment, lower-cased: "de" of
// "de_DE.UTF-8", "pt" of "PT_br". None for a name whose language part is not two
// letters: "C", "C.UTF-8", "POSIX", "fil_PH".
std::optional<std::string> localeLanguage(std::string_view locale);

}  // namespace mirvane
