#pragma once
// What the entry in Settings -> Apps says of the installation besides its commands,
// in the forms Windows reads: the day it was installed and the room it takes.
#include <chrono>
#include <string>

namespace mirvane {

// The day as InstallDate holds it: yyyymmdd, which Settings shows as the install date.
std::wstring installDate(const std::chrono::year_month_day& day);
// Today, by the local clock: the date the user sees on the taskbar.
std::chrono::year_month_day localToday();

// What the files in folder, those in its subfolders included, take together, in KiB
// rounded up: EstimatedSize, which Settings shows as the program's size. A link
// inside, and what cannot be read, count as nothing.
unsigned long folderSizeInKiB(const std::string& folder);

}  // namespace mirvane
