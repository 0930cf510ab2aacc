#include "system/windows/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace mirvane {
namespace {

// What the started program's C runtime, and Windows' own parser, make of a line.
std::vector<std::wstring> parsed(const std::wstring& line) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments(split, split + count);
  LocalFree(split);
  return arguments;
}

TEST(CommandLine, EveryArgumentComesBackAsGiven) {
  const std::vector<std::wstring> cases[] = {
      {L"plain"},
      {L"two words", L"tab\there"},
      {L""},                                     // empty
      {L"", L"", L"x"},                          // several empty
      {L"say \"hi\""},                           // quotes inside
      {L"\""},                                   // a lone quote
      {L"C:\\a b\\"},                            // trailing backslash in quotes
      {L"C:\\a\\b\\\\"},                         // trailing backslashes without spaces
      {L"a\\\\\"b"},                             // backslashes before a quote
      {L"\\\\server\\share\\"},                  // a UNC path
      {L"--user-data-dir=C:\\Users\\G\u00fcl\u015fen\\AppData\\Local\\Mirvane\\Profile"},
      {L"--app=https://mirvane.example/app/?desktop=win&x=\"1\""},
      {L"\u65e5\u672c \u8a9e", L"\U0001F3AE"},    // non-ASCII, a character beyond the BMP
      {L"new\nline", L"v\vtab"},
  };
  for (const auto& arguments : cases) {
    std::vector<std::wstring> all{L"C:\\Program Files\\Mirvane\\Mirvane.exe"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(parsed(commandLine(all)), all) << commandLine(all).size();
  }
}

TEST(CommandLine, PlainArgumentsStayUnquoted) {
  EXPECT_EQ(commandLine({L"a.exe", L"--autostart", L"mirvane://invite/ABC"}), L"a.exe --autostart mirvane://invite/ABC");
  EXPECT_EQ(quoteArgument(L""), L"\"\"");
}

}  // namespace
}  // namespace mirvane
