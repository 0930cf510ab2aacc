#pragma once
// The one JSON writer of the program. Strings escape <, > and & as \u003c, \u003e
// and \u0026 and the line and paragraph separators as \u2028 and \u2029; invalid
// UTF-8 is written as U+FFFD. Maps (jsonSorted, in json_sorted.h) are written with
// their keys sorted by byte value, records with their fields in declared order.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvane {

std::string jsonString(std::string_view text);
// Shortest decimal form: 0, 6, 62.5, 100.
std::string jsonNumber(double number);

// A record: members in the order they are added.
class JsonRecord {
 public:
  JsonRecord& add(std::string_view key, std::string_view text);
  JsonRecord& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
  JsonRecord& add(std::string_view key, bool flag);
  JsonRecord& add(std::string_view key, std::int64_t number);
  JsonRecord& add(std::string_view key, double number);

  std::string compact() const;
  // One member a line, indented by two spaces, no final line feed.
  std::string indented() const;

 private:
  std::vector<std::pair<std::string, std::string>> members_;  // key, encoded value
};

}  // namespace mirvane
