#pragma once
// Reading a text entry of an XML property list, such as a bundle's Info.plist.
#include <optional>
#include <string>
#include <string_view>

namespace mirvane {

// The string value of the first <key>key</key> of the property list, its XML
// entities decoded; none when the key is missing or its value is not a string. A
// binary property list holds no such text and gives none.
std::optional<std::string> plistString(std::string_view plist, std::string_view key);

}  // namespace mirvane
