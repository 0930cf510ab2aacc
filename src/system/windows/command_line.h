#pragma once
// A Windows program receives one command line, which its C runtime (or
// CommandLineToArgvW) splits into arguments again. Each argument is quoted so that
// the split gives it back exactly, whatever spaces, quotes or backslashes it holds.
#include <string>
#include <vector>

namespace mirvane {

// One argument as the command line must carry it.
std::wstring quoteArgument(const std::wstring& argument);

// The whole command line: the arguments quoted and joined by spaces.
std::wstring commandLine(const std::vector<std::wstring>& arguments);

}  // namespace mirvane
