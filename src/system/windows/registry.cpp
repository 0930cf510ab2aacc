/*
 * Reads, writes and removes values under HKEY_CURRENT_USER, opening keys by path for each call and
 * keeping none open between calls. Writers go through created, which opens the key or makes it;
 * removers pass their status through gone, so that repeating a removal succeeds. Readers call
 * twice, first for the size and then for the data, and any failure of either call reads as no
 * value.
 */
#include "system/windows/registry.h"

#include <windows.h>

#include "core/windows/scoped_handle.h"

namespace mirvane::userRegistry {
namespace {

// Asks for the right to set values alone; an existing key is opened with its contents untouched.
RegistryKey created(const std::wstring& path) {
  RegistryKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      key.receive(), nullptr) != ERROR_SUCCESS)
    return {};
  return key;
}

bool gone(LSTATUS status) { return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND; }

}  // namespace

bool setText(const std::wstring& key, const std::wstring& name, const std::wstring& value) {
  RegistryKey opened = created(key);
  if (!opened) return false;
  // REG_SZ data is counted in bytes with its closing null: "de" takes (2 + 1) * 2 = 6.
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(opened.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes) == ERROR_SUCCESS;
}

bool setNumber(const std::wstring& key, const std::wstring& name, unsigned long value) {
  RegistryKey opened = created(key);
  if (!opened) return false;
  // The registry copies raw bytes from an address, so the number needs a variable of exactly a
  // DWORD's size.
  const DWORD number = value;
  return RegSetValueExW(opened.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                        sizeof number) == ERROR_SUCCESS;
}

std::optional<std::wstring> text(const std::wstring& key, const std::wstring& name) {
  // RRF_NOEXPAND keeps variables such as %USERPROFILE% as written, and RegGetValueW requires it
  // when REG_EXPAND_SZ is accepted.
  constexpr DWORD kTexts = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), kTexts, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  // Goes in as the buffer's capacity and comes back as the size read, which sets the final length
  // below.
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), kTexts, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // The size counts the closing null.
  value.resize(bytes / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

std::optional<std::vector<unsigned char>> binary(const std::wstring& key, const std::wstring& name) {
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_BINARY, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  std::vector<unsigned char> value(bytes);
  // A value that grew since the first call no longer fits, so this fails and reads as none.
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), RRF_RT_REG_BINARY, nullptr, value.data(), &bytes) !=
      ERROR_SUCCESS)
    return std::nullopt;
  value.resize(bytes);
  return value;
}

bool removeValue(const std::wstring& key, const std::wstring& name) {
  RegistryKey opened;
  const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, opened.receive());
  // A missing key holds no value to remove and counts as success; any other error, such as denied
  // access, gives false.
  if (status != ERROR_SUCCESS) return gone(status);
  return gone(RegDeleteValueW(opened.get(), name.c_str()));
}

bool removeKey(const std::wstring& key) {
  // The tree's values and subkeys, then the key itself.
  return gone(RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str())) && gone(RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str()));
}

}  // namespace mirvane::userRegistry
