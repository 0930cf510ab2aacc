// The image names the window watch and the process list open: the browsers' alone,
// in any letter case.
#include "system/windows/known_browsers.h"

#include <gtest/gtest.h>

namespace mirvane {
namespace {

TEST(KnownBrowsers, TheBrowsersImageNamesInAnyLetterCase) {
  struct Case {
    const wchar_t* image;
    bool browser;
  } cases[] = {
      {L"chrome.exe", true},    {L"CHROME.EXE", true},      {L"MsEdge.exe", true},   {L"brave.exe", true},
      {L"Vivaldi.exe", true},   {L"opera.EXE", true},       {L"chrome", false},      {L"chrome.exe ", false},
      {L"xchrome.exe", false},  {L"chrome.exe.exe", false}, {L"Mirvane.exe", false}, {L"lsass.exe", false},
      {L"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isKnownBrowser(c.image), c.browser) << testing::PrintToString(std::wstring(c.image));
}

}  // namespace
}  // namespace mirvane
