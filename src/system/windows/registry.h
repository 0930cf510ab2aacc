#pragma once
// The current user's registry (HKCU) alone: a per-user installation writes nothing
// that needs admin rights, and nothing another user would see.
#include <optional>
#include <string>
#include <vector>

namespace mirvane::userRegistry {

// Each writer creates the key and its missing parents; whether the value is written.
bool setText(const std::wstring& key, const std::wstring& name, const std::wstring& value);
bool setNumber(const std::wstring& key, const std::wstring& name, unsigned long value);

// A text value (REG_SZ or REG_EXPAND_SZ, unexpanded); none when the key or value is
// not there or holds something else. The name "" reads the key's default value.
std::optional<std::wstring> text(const std::wstring& key, const std::wstring& name);

// A binary value (REG_BINARY); none when the key or value is not there or holds
// something else.
std::optional<std::vector<unsigned char>> binary(const std::wstring& key, const std::wstring& name);

// Each remover counts a value or key that is not there as removed.
bool removeValue(const std::wstring& key, const std::wstring& name);
// The key with everything under it.
bool removeKey(const std::wstring& key);

}  // namespace mirvane::userRegistry
