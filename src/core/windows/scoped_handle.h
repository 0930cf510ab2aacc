#pragma once
// What Windows hands out to be given back, each held by one owner and given back when
// the owner goes, as LLVM's ScopedHandle does: one holder over a traits class per
// kind, which says what an empty value is and how the system takes one back. Here, in
// the lowest layer that opens any, so that every layer above may use it.
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace mirvane {

template <typename Traits>
class ScopedHandle {
 public:
  using Value = typename Traits::Value;

  ScopedHandle() = default;
  // Takes value over; a value that stands for none, as a failed call returns it, is
  // held as empty.
  explicit ScopedHandle(Value value) : value_(Traits::valid(value) ? value : Traits::none()) {}
  ScopedHandle(ScopedHandle&& other) noexcept : value_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() { reset(); }

  Value get() const { return value_; }
  Value operator->() const { return value_; }
  explicit operator bool() const { return Traits::valid(value_); }

  // Gives the value up without giving it back to the system.
  Value release() { return std::exchange(value_, Traits::none()); }
  // Gives back the value held, if any, and holds value instead.
  void reset(Value value = Traits::none()) {
    if (Traits::valid(value_)) Traits::close(value_);
    value_ = Traits::valid(value) ? value : Traits::none();
  }
  // Where a call that hands out its result through a pointer writes it: what was held
  // is given back first.
  Value* receive() {
    reset();
    return &value_;
  }

 private:
  Value value_ = Traits::none();
};

// A kernel object: a process, a file, a pipe's end, a snapshot. The calls that open
// one fail with null (OpenProcess, CreateProcessW) or with INVALID_HANDLE_VALUE
// (CreateFileW, CreateToolhelp32Snapshot); either is no handle.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value none() { return nullptr; }
  static bool valid(Value handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void close(Value handle) { CloseHandle(handle); }
};

// A search of FindFirstFileW, ended by FindClose.
struct FindHandleTraits : KernelHandleTraits {
  static void close(Value handle) { FindClose(handle); }
};

// An open key of the registry, closed by RegCloseKey.
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value none() { return nullptr; }
  static bool valid(Value key) { return key != nullptr; }
  static void close(Value key) { RegCloseKey(key); }
};

// Memory that the system allocated for the caller, given back by its own call.
template <typename T, auto Free>
struct MemoryTraits {
  using Value = T*;
  static Value none() { return nullptr; }
  static bool valid(Value memory) { return memory != nullptr; }
  static void close(Value memory) { Free(memory); }
};

// A COM interface pointer, whose reference is released once. It cannot be copied: a
// copy would release the same reference twice.
template <typename Interface>
struct ComTraits {
  using Value = Interface*;
  static Value none() { return nullptr; }
  static bool valid(Value pointer) { return pointer != nullptr; }
  static void close(Value pointer) { pointer->Release(); }
};

using KernelHandle = ScopedHandle<KernelHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using RegistryKey = ScopedHandle<RegistryKeyTraits>;
// Memory of CoTaskMemAlloc, as the shell's calls return it (SHGetKnownFolderPath).
template <typename T>
using CoTaskMemory = ScopedHandle<MemoryTraits<T, CoTaskMemFree>>;
// Memory of LocalAlloc, as CommandLineToArgvW returns it.
template <typename T>
using LocalMemory = ScopedHandle<MemoryTraits<T, LocalFree>>;
template <typename Interface>
using ComPointer = ScopedHandle<ComTraits<Interface>>;

}  // namespace mirvane
