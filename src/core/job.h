#pragma once
// The install progress record: written by the installation, read by the wizard page
// through the status route. Every access holds the record's own lock.
#include <mutex>
#include <string>
#include <string_view>

namespace mirvane {

class Job {
 public:
  // Back to a new record: no step, 0 %, not done, no error.
  void reset();
  // Writes step (a text catalogue key) and percentage (0 to 100) together, so that a
  // reader sees both or neither.
  void set(std::string_view step, double pct);
  // Sets the error value, "key|detail".
  void fail(std::string_view error);
  // The installation finished successfully; left names what it could not take away
  // and leaves for the user to delete (a path), "" when nothing. Both at once, so that
  // a reader that sees the end sees what is left.
  void finish(std::string_view left = {});

  // The status document: {"step":..,"pct":..,"done":..,"error":..}, no line end, with
  // "left":.. after them when something is left.
  std::string status() const;
  // The error value; "" while none.
  std::string error() const;
  // What the finished run left; "" when nothing.
  std::string left() const;

 private:
  mutable std::mutex mu_;
  std::string step_;
  double pct_ = 0;
  bool done_ = false;
  std::string error_;
  std::string left_;
};

}  // namespace mirvane
