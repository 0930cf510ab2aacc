/*
 * Starts a child process whose inheritable handles are narrowed to a given list. createProcess
 * builds an attribute list around those handles, hangs it on an extended startup block with any
 * standard handles, and launches in the folder that neutralFolder returns. A step that fails
 * returns an empty handle, and what was built so far is released by its owner.
 */
#include "system/windows/create_process.h"

#include <memory>
#include <vector>

namespace mirvane {

std::wstring neutralFolder() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A buffer that is too small yields the needed size, which is not below MAX_PATH; a failed call
  // yields 0 and so an empty string too.
  return length < MAX_PATH ? std::wstring(folder, length) : L"";
}

KernelHandle createProcess(const std::wstring& program, std::wstring commandLine, std::span<const HANDLE> inherited,
                           const std::optional<StandardHandles>& standard) {
  SIZE_T size = 0;
  // This call is expected to fail: with no buffer it only stores in size the bytes that a list of
  // one attribute needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return {};
  // Declared after storage, so the list is deleted before the bytes it lives in are freed.
  std::unique_ptr<_PROC_THREAD_ATTRIBUTE_LIST, decltype(&DeleteProcThreadAttributeList)> list(
      attributes, &DeleteProcThreadAttributeList);
  // The list keeps the pointer, not a copy, so the caller's array must stay alive until the
  // process is created. The length is in bytes: two handles on 64-bit Windows give 16.
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, const_cast<HANDLE*>(inherited.data()),
                                 inherited.size_bytes(), nullptr, nullptr))
    return {};

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  if (standard) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standard->input;
    startup.StartupInfo.hStdOutput = standard->output;
    startup.StartupInfo.hStdError = standard->error;
  }
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION started{};
  const std::wstring folder = neutralFolder();
  // Inheritance must be TRUE for the handle list to work. CreateProcessW may write into the
  // command line, hence the by-value parameter.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started))
    return {};
  // The process is held by its handle alone; its first thread is of no use here.
  const KernelHandle thread(started.hThread);
  return KernelHandle(started.hProcess);
}

}  // namespace mirvane
