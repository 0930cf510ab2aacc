#pragma once
// The wizard page's files, compiled into the executable from ui/.
#include <span>
#include <string_view>

namespace mirvane {

struct UiFile {
  std::string_view name;  // file name inside ui/, such as "app.js"
  std::string_view data;
};

std::span<const UiFile> uiFiles();

}  // namespace mirvane
