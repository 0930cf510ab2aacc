// Times the Windows detection pass in-process, as the agent runs it: the process
// snapshot (processNames) read and matched against the game tables (detectGame).
//   detection_pass.exe <passes> <file>
// writes to file, as JSON, the passes, their wall and CPU time in microseconds, and
// how many processes the last snapshot held.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "system/process_names.h"
#include "system/windows/windows_runner.h"

namespace {

long long microseconds(const FILETIME& time) {
  return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) /
         10;
}

long long cpuMicroseconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return microseconds(kernel) + microseconds(user);
}

long long wallMicroseconds() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return count.QuadPart * 1'000'000 / frequency.QuadPart;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 64;
  const long passes = std::wcstol(argv[1], nullptr, 10);
  mirvane::WindowsRunner runner;
  const mirvane::ProcessNames names = mirvane::processNames(runner);
  const std::string listing = names().value_or("");
  const long long cpu = cpuMicroseconds();
  const long long wall = wallMicroseconds();
  std::string key;
  for (long i = 0; i < passes; ++i) key = mirvane::detectGame(names);
  const long long wallSpent = wallMicroseconds() - wall;
  const long long cpuSpent = cpuMicroseconds() - cpu;

  long processes = 0;
  for (char c : listing) processes += c == '\n';
  FILE* out = _wfopen(argv[2], L"w");
  if (!out) return 1;
  std::fprintf(out, "{\"passes\": %ld, \"wall_us\": %lld, \"cpu_us\": %lld, \"processes\": %ld, \"key\": \"%s\"}\n",
               passes, wallSpent, cpuSpent, processes, key.c_str());
  std::fclose(out);
  return 0;
}
