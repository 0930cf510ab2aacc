/*
 * Builds JSON text by appending. JsonRecord encodes each value as it is added, through jsonString
 * or jsonNumber where needed, and keeps it as finished text; compact and indented then only join
 * the members and encode the keys.
 */
#include "core/json.h"

#include <cmath>

#include "text/hex.h"
#include "text/shortest_text.h"
#include "text/utf8.h"

namespace mirvane {
namespace {

void appendEscape(std::string& out, unsigned code) {
  out += "\\u";
  appendHex(out, code, 4, HexCase::lower);
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    char32_t code;
    const size_t length = decodeUtf8(text, code);
    if (length == 0) {
      // Dropping a single byte lets decoding resume at the next one, and guarantees that the loop
      // moves on through invalid input.
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
      text.remove_prefix(1);
      continue;
    }
    const std::string_view unit = text.substr(0, length);
    text.remove_prefix(length);
    // Inside the switch, continue goes on with the next character of the while loop, while break
    // leads to the checks below.
    switch (code) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '<': case '>': case '&': case 0x2028: case 0x2029: appendEscape(out, code); continue;
      default: break;
    }
    if (code < 0x20) {
      appendEscape(out, code);
      continue;
    }
    out += unit;
  }
  out += '"';
  return out;
}

std::string jsonNumber(double number) {
  // JSON has no form for NaN or the infinities, so 0 is written to keep the document valid.
  if (!std::isfinite(number)) return "0";
  if (number == 0) return "0";  // also for -0
  return shortestText(number);
}

JsonRecord& JsonRecord::add(std::string_view key, std::string_view text) {
  // Keys are not compared with earlier ones: adding the same key twice writes two members.
  members_.emplace_back(key, jsonString(text));
  return *this;
}

JsonRecord& JsonRecord::add(std::string_view key, bool flag) {
  members_.emplace_back(key, flag ? "true" : "false");
  return *this;
}

JsonRecord& JsonRecord::add(std::string_view key, std::int64_t number) {
  members_.emplace_back(key, std::to_string(number));
  return *this;
}

JsonRecord& JsonRecord::add(std::string_view key, double number) {
  members_.emplace_back(key, jsonNumber(number));
  return *this;
}

std::string JsonRecord::compact() const {
  std::string out = "{";
  for (size_t i = 0; i < members_.size(); ++i) {
    if (i) out += ',';
    out += jsonString(members_[i].first) + ':' + members_[i].second;
  }
  return out + '}';
}

std::string JsonRecord::indented() const {
  std::string out = "{\n";
  for (size_t i = 0; i < members_.size(); ++i) {
    out += "  " + jsonString(members_[i].first) + ": " + members_[i].second;
    out += i + 1 < members_.size() ? ",\n" : "\n";
  }
  return out + '}';
}

}  // namespace mirvane
