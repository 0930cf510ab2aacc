#include "system/windows/shortcuts.h"

#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <shlobj.h>

#include "core/paths.h"
#include "core/windows/scoped_handle.h"
#include "system/windows/windows_paths.h"

namespace mirvane {
namespace {

// COM on the calling thread for the length of one shortcut's work; a thread that has
// it already keeps it.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT result_;
};

ComPointer<IShellLinkW> newShellLink() {
  ComPointer<IShellLinkW> link;
  CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(link.receive()));
  return link;
}

// The taskbar groups windows by this ID; a shortcut that carries it pins as the
// program itself.
bool setAppId(IShellLinkW* link, const std::wstring& appId) {
  ComPointer<IPropertyStore> store;
  if (FAILED(link->QueryInterface(IID_PPV_ARGS(store.receive())))) return false;
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  const std::size_t bytes = (appId.size() + 1) * sizeof(wchar_t);
  value.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!value.pwszVal) return false;
  CopyMemory(value.pwszVal, appId.c_str(), bytes);
  const bool stored = SUCCEEDED(store->SetValue(PKEY_AppUserModel_ID, value)) && SUCCEEDED(store->Commit());
  PropVariantClear(&value);
  return stored;
}

}  // namespace

bool writeShortcut(const std::string& link, const std::string& target, const std::wstring& appId) {
  ComScope com;
  ComPointer<IShellLinkW> shortcut = newShellLink();
  if (!shortcut) return false;
  const std::wstring program = windowsPath(target);
  const std::wstring folder = windowsPath(parentPath(target));
  // Left at 0, Wine writes a show command no window understands.
  if (FAILED(shortcut->SetPath(program.c_str())) || FAILED(shortcut->SetWorkingDirectory(folder.c_str())) ||
      FAILED(shortcut->SetIconLocation(program.c_str(), 0)) || FAILED(shortcut->SetShowCmd(SW_SHOWNORMAL)) ||
      !setAppId(shortcut.get(), appId))
    return false;
  ComPointer<IPersistFile> file;
  if (FAILED(shortcut->QueryInterface(IID_PPV_ARGS(file.receive())))) return false;
  return SUCCEEDED(file->Save(windowsPath(link).c_str(), TRUE));
}

std::optional<std::string> shortcutTarget(const std::string& link) {
  ComScope com;
  ComPointer<IShellLinkW> shortcut = newShellLink();
  ComPointer<IPersistFile> file;
  if (!shortcut || FAILED(shortcut->QueryInterface(IID_PPV_ARGS(file.receive()))) ||
      FAILED(file->Load(windowsPath(link).c_str(), STGM_READ)))
    return std::nullopt;
  wchar_t target[MAX_PATH + 1] = {};
  // The path as stored: never resolved, which could search the disk for a moved file.
  if (FAILED(shortcut->GetPath(target, MAX_PATH + 1, nullptr, SLGP_RAWPATH)) || !*target) return std::nullopt;
  return programPath(target);
}

}  // namespace mirvane
