#include "system/windows/self_removal.h"

#include <windows.h>

#include <charconv>
#include <filesystem>

#include "core/paths.h"
#include "system/exe_path.h"
#include "system/windows/command_line.h"
#include "system/windows/create_process.h"
#include "system/windows/windows_paths.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

constexpr char kMoved[] = "mirvane-removed-";
constexpr char kHelper[] = "mirvane-cleanup-";
constexpr char kFinishSwitch[] = "--finish-removal";

// How long the helper waits for the wizard that removed Mirvane: its page may stay
// open for a while after the removal, and the wizard ends 30 s after it is closed.
constexpr DWORD kWaitForRemover = 60 * 60 * 1000;

std::wstring inPlace(const std::string& place, const char* prefix, DWORD id) {
  return windowsPath(joinPath({place, prefix + std::to_string(id) + ".exe"}));
}

// The helper's file, opened so that it is deleted once the last handle to it closes:
// the helper inherits this handle, and its end closes it.
KernelHandle openForDeletionOnClose(const std::wstring& file) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  return KernelHandle(CreateFileW(file.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  &inheritable, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// Only the helper's own file is inherited, whatever else is inheritable; nothing waits
// for the helper, so its process handle goes at once.
bool startHelper(const std::wstring& helper, HANDLE inherited) {
  std::wstring line = commandLine({helper, widen(kFinishSwitch), std::to_wstring(GetCurrentProcessId())});
  return static_cast<bool>(createProcess(helper, std::move(line), std::span(&inherited, 1)));
}

std::optional<DWORD> processId(const std::string& text) {
  DWORD id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

// One that still runs cannot be deleted, and stays.
void clearRemains(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code error;
  for (std::filesystem::directory_iterator it(std::filesystem::path(windowsPath(folder)), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = narrow(it->path().filename().wstring());
    const bool remains = (name.starts_with(kMoved) || name.starts_with(kHelper)) && name.ends_with(".exe");
    if (remains && it->is_regular_file()) DeleteFileW(it->path().c_str());
  }
}

}  // namespace

std::string removalPlace(const Places& places) {
  return places.installDir.empty() ? "" : parentPath(places.installDir);
}

std::string movedCopy(const std::string& place) { return narrow(inPlace(place, kMoved, GetCurrentProcessId())); }

Failure moveSelfAside(const Places& places, const std::string& place) {
  const std::wstring self = windowsPath(places.executable);
  // Never a copy: one to another volume would leave the running image where it was.
  if (MoveFileExW(self.c_str(), inPlace(place, kMoved, GetCurrentProcessId()).c_str(), MOVEFILE_REPLACE_EXISTING))
    return std::nullopt;
  return places.executable + ": could not be moved out of the install folder";
}

bool startCleanup(const std::string& place) {
  // One helper per process: a removal tried again must not start a second.
  static bool started = false;
  if (started) return true;
  const std::wstring moved = inPlace(place, kMoved, GetCurrentProcessId());
  const std::wstring helper = inPlace(place, kHelper, GetCurrentProcessId());
  if (!CopyFileW(moved.c_str(), helper.c_str(), FALSE)) return false;
  const KernelHandle file = openForDeletionOnClose(helper);
  if (!file) {
    DeleteFileW(helper.c_str());
    return false;
  }
  started = startHelper(helper, file.get());
  return started;
}

bool finishRemoval(const Argv& args) {
  if (args.size() != 2 || args[0] != kFinishSwitch) return false;
  const std::optional<DWORD> id = processId(args[1]);
  if (!id) return true;
  if (const KernelHandle remover{OpenProcess(SYNCHRONIZE, FALSE, *id)}) WaitForSingleObject(remover.get(), kWaitForRemover);
  DeleteFileW(inPlace(parentPath(executablePath()), kMoved, *id).c_str());
  return true;
}

void clearRemovalRemains(const Places& places) {
  clearRemains(removalPlace(places));
  clearRemains(temporaryFolder());
}

}  // namespace mirvane
