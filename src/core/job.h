#pragma once
// The install progress record: written by the installation, read by the wizard
// page through the status route. Every field access holds the record's own lock.
#include <mutex>
#include <string>
#include <string_view>

namespace mirvane {

struct job {
  // The record is its own lock, so that std::lock_guard<job> works on it.
  void lock() { mu_.lock(); }
  void unlock() { mu_.unlock(); }

  // Writes step and percentage together, so that a reader sees both or neither.
  void set(std::string_view step, double pct);

  std::string Step;   // text catalogue key of the current step
  double Pct = 0;     // 0 to 100
  bool Done = false;  // the installation finished successfully
  std::string Error;  // "key|detail", or empty

 private:
  std::mutex mu_;
};

// The status document: {"step":..,"pct":..,"done":..,"error":..}, no line end.
std::string statusDocument(job& record);

}  // namespace mirvane
