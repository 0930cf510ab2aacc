/*
 * Fetches Windows' UTF-16 text for an error code, trims its end and narrows it.
 */
#include "http/windows/system_message.h"

#include <windows.h>

#include "text/utf16.h"

namespace mirvane {

std::string systemMessage(unsigned long code) {
  std::wstring message(512, L'\0');
  // The call returns the length written, 0 on failure, so an unknown code or a text too long for
  // the buffer leaves message empty.
  message.resize(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                message.data(), static_cast<DWORD>(message.size()), nullptr));
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : narrow(message);
}

}  // namespace mirvane
