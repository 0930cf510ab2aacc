#include "core/windows/system_error.h"

#include <windows.h>

#include "text/utf16.h"

namespace mirvane {

std::string failedAt(const std::string& path) {
  const DWORD error = GetLastError();
  std::wstring message(512, L'\0');
  message.resize(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                message.data(), static_cast<DWORD>(message.size()), nullptr));
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return path + ": " + (message.empty() ? "error " + std::to_string(error) : narrow(message));
}

}  // namespace mirvane
