#include "system/windows/command_lines.h"

#include <windows.h>
#include <winternl.h>
#include <tlhelp32.h>

#include <vector>

#include "core/windows/scoped_handle.h"
#include "system/windows/known_browsers.h"

namespace mirvane {
namespace {

// Every process id with its executable name, from one snapshot: whether one was taken.
bool forEachProcess(const std::function<bool(DWORD, const wchar_t*)>& visit) {
  const KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (!visit(entry.th32ProcessID, entry.szExeFile)) break;
  }
  return true;
}

using QueryInformation = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);

QueryInformation queryInformation() {
  static const auto query = reinterpret_cast<QueryInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  return query;
}

// ProcessCommandLineInformation (Windows 8.1 and later): a UNICODE_STRING followed
// by its text, with no more than the right to query limited information.
constexpr PROCESSINFOCLASS kCommandLineClass = static_cast<PROCESSINFOCLASS>(60);

enum class ClassRead { read, unsupported, failed };

// The statuses with which a system that lacks the class refuses it, as Windows before
// 8.1 and Wine do. Any other failure (access denied above all) is no reason to open
// the process for more.
bool classUnsupported(NTSTATUS status) {
  return status == static_cast<NTSTATUS>(0xC0000003L)     // STATUS_INVALID_INFO_CLASS
         || status == static_cast<NTSTATUS>(0xC0000002L)  // STATUS_NOT_IMPLEMENTED
         || status == static_cast<NTSTATUS>(0xC00000BBL);  // STATUS_NOT_SUPPORTED
}

ClassRead commandLineByClass(DWORD pid, std::wstring& line) {
  const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return ClassRead::failed;
  ULONG size = 0;
  const NTSTATUS sized = queryInformation()(process.get(), kCommandLineClass, nullptr, 0, &size);
  if (classUnsupported(sized)) return ClassRead::unsupported;
  if (size < sizeof(UNICODE_STRING)) return ClassRead::failed;
  std::vector<unsigned char> buffer(size);
  const NTSTATUS status = queryInformation()(process.get(), kCommandLineClass, buffer.data(), size, &size);
  if (classUnsupported(status)) return ClassRead::unsupported;
  if (!NT_SUCCESS(status)) return ClassRead::failed;
  const auto* text = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  line.assign(text->Buffer, text->Length / sizeof(wchar_t));
  return ClassRead::read;
}

template <typename T>
bool readRemote(HANDLE process, const void* address, T& value) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, address, &value, sizeof value, &got) && got == sizeof value;
}

// Where the information class is not supported (Wine among others): the command line in
// the process's own parameters, reached through its environment block (PEB).
bool commandLineFromPeb(DWORD pid, std::wstring& line) {
  const KernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return false;
  PROCESS_BASIC_INFORMATION basic{};
  if (!NT_SUCCESS(queryInformation()(process.get(), ProcessBasicInformation, &basic, sizeof basic, nullptr)) ||
      !basic.PebBaseAddress)
    return false;
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  if (!readRemote(process.get(), basic.PebBaseAddress, peb) ||
      !readRemote(process.get(), peb.ProcessParameters, parameters))
    return false;
  const UNICODE_STRING& text = parameters.CommandLine;
  line.assign(text.Length / sizeof(wchar_t), L'\0');
  SIZE_T got = 0;
  return ReadProcessMemory(process.get(), text.Buffer, line.data(), text.Length, &got) && got == text.Length;
}

}  // namespace

void forEachProcessName(const std::function<bool(const std::wstring&)>& visit) {
  forEachProcess([&](DWORD, const wchar_t* name) { return visit(name); });
}

bool forEachCommandLine(const std::function<bool(unsigned long, const std::wstring&)>& visit) {
  if (!queryInformation()) return false;
  return forEachProcess([&](DWORD pid, const wchar_t* image) {
    // Only browsers: opening every process, protected ones too, to read its memory is
    // what endpoint security watches for, and no other process is a window of Mirvane's.
    if (!isKnownBrowser(image)) return true;
    std::wstring line;
    switch (commandLineByClass(pid, line)) {
      case ClassRead::read: break;
      case ClassRead::failed: return true;
      case ClassRead::unsupported:
        if (!commandLineFromPeb(pid, line)) return true;
        break;
    }
    return visit(pid, line);
  });
}

}  // namespace mirvane
