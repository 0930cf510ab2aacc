#include "system/windows/windows_runner.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/window_choice.h"
#include "system/windows/command_line.h"
#include "system/windows/create_process.h"
#include "text/utf16.h"

namespace mirvane {
namespace {

bool hasExtension(const std::wstring& name) {
  const std::size_t slash = name.find_last_of(L"\\/");
  const std::size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

// A bare name is looked for on PATH alone: CreateProcessW's own search would try the
// working folder first, where anything may lie.
std::wstring resolveProgram(const std::wstring& name) {
  if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
  const std::wstring file = hasExtension(name) ? name : name + L".exe";
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring path(size, L'\0');
  path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  for (std::size_t begin = 0; begin <= path.size();) {
    std::size_t end = path.find(L';', begin);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(begin, end - begin);
    begin = end + 1;
    if (folder.empty()) continue;
    std::wstring candidate = folder + L"\\" + file;
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return L"";
}

KernelHandle nullDevice() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return KernelHandle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
}

// Starts argv with standard input and error on the null device and standard output
// on output; only those handles are inherited, whatever else is inheritable.
KernelHandle spawn(const Argv& argv, HANDLE output) {
  if (argv.empty()) return {};
  const std::wstring program = resolveProgram(widen(argv.front()));
  if (program.empty()) return {};
  std::vector<std::wstring> arguments{program};
  for (auto it = argv.begin() + 1; it != argv.end(); ++it) arguments.push_back(widen(*it));

  const KernelHandle null = nullDevice();
  if (!null) return {};
  const HANDLE standardOutput = output ? output : null.get();
  const HANDLE inherited[2] = {null.get(), standardOutput};
  const std::size_t count = inherited[0] == inherited[1] ? 1 : 2;
  return createProcess(program, commandLine(arguments), std::span(inherited, count),
                       StandardHandles{null.get(), standardOutput, null.get()});
}

std::optional<int> waitForExit(HANDLE process) {
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code))
    return std::nullopt;
  return static_cast<int>(code);
}

class Child final : public StartedProcess {
 public:
  explicit Child(KernelHandle process) : process_(std::move(process)) {}
  void kill() override { TerminateProcess(process_.get(), 1); }
  bool waitEnded(std::chrono::milliseconds bound) override {
    return WaitForSingleObject(process_.get(), static_cast<DWORD>(bound.count())) == WAIT_OBJECT_0;
  }

 private:
  KernelHandle process_;
};

// Every top-level window with the facts the choice of a process's own needs.
BOOL CALLBACK addWindow(HWND window, LPARAM list) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  reinterpret_cast<std::vector<TopLevelWindow>*>(list)->push_back(
      {reinterpret_cast<std::uintptr_t>(window), process, IsWindowVisible(window) != FALSE,
       GetWindow(window, GW_OWNER) != nullptr});
  return TRUE;
}

std::vector<TopLevelWindow> topLevelWindows() {
  std::vector<TopLevelWindow> windows;
  EnumWindows(addWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

bool namesOtherProcess(ProcessId id) {
  return id > 0 && id <= 0xFFFFFFFFLL && static_cast<DWORD>(id) != GetCurrentProcessId();
}

// How long a forced end may take to show: TerminateProcess only starts it.
constexpr DWORD kKillWaitMs = 5000;

}  // namespace

std::shared_ptr<StartedProcess> WindowsRunner::start(const Argv& argv) {
  KernelHandle process = spawn(argv, nullptr);
  if (!process) return nullptr;
  return std::make_shared<Child>(std::move(process));
}

std::optional<int> WindowsRunner::run(const Argv& argv) {
  KernelHandle process = spawn(argv, nullptr);
  if (!process) return std::nullopt;
  return waitForExit(process.get());
}

std::optional<std::string> WindowsRunner::capture(const Argv& argv) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  KernelHandle readEnd;
  KernelHandle writeEnd;
  if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0)) return std::nullopt;
  // Only the child's copy of the write end may stay open, or the read never ends.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  KernelHandle process = spawn(argv, writeEnd.get());
  writeEnd.reset();
  if (!process) return std::nullopt;
  std::string output;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
  if (waitForExit(process.get()) != 0) return std::nullopt;
  return output;
}

// Windows has no polite signal: a program is asked to end as the user would ask it,
// by closing its windows, so that a browser saves its profile before it goes.
void WindowsRunner::terminate(ProcessId id) {
  if (!namesOtherProcess(id)) return;
  for (std::uintptr_t window : userWindows(topLevelWindows(), static_cast<DWORD>(id)))
    PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
}

bool WindowsRunner::kill(ProcessId id) {
  if (!namesOtherProcess(id)) return false;
  const KernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  if (!process || !TerminateProcess(process.get(), 1)) return false;
  return WaitForSingleObject(process.get(), kKillWaitMs) == WAIT_OBJECT_0;
}

// One window is enough: a dialog's owner comes forward with it.
void WindowsRunner::bringForward(ProcessId id) {
  if (!namesOtherProcess(id)) return;
  const std::vector<std::uintptr_t> windows = userWindows(topLevelWindows(), static_cast<DWORD>(id));
  if (windows.empty()) return;
  const HWND window = reinterpret_cast<HWND>(windows.front());
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

}  // namespace mirvane
