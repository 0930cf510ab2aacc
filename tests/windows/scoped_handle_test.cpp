/*
 * Checks when the owners of system handles and memory count as empty and when they close what they
 * hold. The tests keep the raw handle value beside its owner and ask the system whether it is
 * still open after a move, release, reset or end of scope.
 */
#include "core/windows/scoped_handle.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <utility>

namespace mirvane {
namespace {

// Whether the handle still names an open object of this process.
bool isOpen(HANDLE handle) {
  // The call fails for a closed handle. Windows may give a closed value out again, so the answer
  // holds only while no newer handle has taken it.
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != 0;
}

HANDLE newEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

TEST(ScopedHandle, EitherFailureValueOfTheSystemHoldsNothing) {
  for (HANDLE failed : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    KernelHandle handle(failed);
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.get(), nullptr);
  }
  // The same rule for what a call writes through receive.
  KernelHandle received;
  *received.receive() = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(received);
}

TEST(ScopedHandle, ClosesWhatItOwnsOnceAndGivesUpWhatItReleases) {
  HANDLE raw = newEvent();
  {
    KernelHandle first(raw);
    ASSERT_TRUE(first);
    KernelHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw));

  HANDLE kept = newEvent();
  // The temporary ends with this statement; having released the handle, it leaves it open for the
  // next owner.
  KernelHandle(kept).release();
  EXPECT_TRUE(isOpen(kept));
  KernelHandle replaced(kept);
  // The new event is created before reset closes the old one, so the two values differ and the
  // check below cannot mistake one for the other.
  replaced.reset(newEvent());
  EXPECT_FALSE(isOpen(kept));
  // Taking over a value, moving onto a holder and receiving give back what it held.
  HANDLE held = replaced.get();
  replaced = KernelHandle(newEvent());
  EXPECT_FALSE(isOpen(held));
  held = replaced.get();
  *replaced.receive() = nullptr;
  EXPECT_FALSE(isOpen(held));
}

TEST(ScopedHandle, FindHandleHoldsASearchAndNoFailedOne) {
  wchar_t folder[MAX_PATH + 1];
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, folder), 0u);
  WIN32_FIND_DATAW entry;
  const FindHandle search(FindFirstFileW((std::wstring(folder) + L"*").c_str(), &entry));
  EXPECT_TRUE(search);
  // A failed search returns INVALID_HANDLE_VALUE, not null, so a test for null alone would take it
  // for a search.
  const FindHandle none(FindFirstFileW(L"Z:\\no-such-folder\\*", &entry));
  EXPECT_FALSE(none);
}

TEST(ScopedHandle, LocalMemoryHoldsWhatTheSystemAllocated) {
  int count = 0;
  // The array and its strings are one block, given back by a single LocalFree.
  const LocalMemory<LPWSTR> arguments(CommandLineToArgvW(L"a \"b c\"", &count));
  ASSERT_TRUE(arguments);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(arguments.get()[1], L"b c");
}

}  // namespace
}  // namespace mirvane
