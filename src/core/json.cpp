#include "core/json.h"

#include <algorithm>
#include <cmath>

#include "core/shortest_text.h"

namespace mirvane {
namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0.
size_t utf8Length(std::string_view s) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  auto cont = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
  unsigned char b = byte(0);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (b == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (b == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (b == 0xF0 && byte(1) < 0x90) return 0;
    if (b == 0xF4 && byte(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

void appendEscape(std::string& out, unsigned code) {
  static const char hex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
}

void writeSorted(std::string& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::object: {
      const auto& object = v.get_object();
      std::vector<const boost::json::key_value_pair*> members;
      for (const auto& member : object) members.push_back(&member);
      std::sort(members.begin(), members.end(),
                [](auto* a, auto* b) { return std::string_view(a->key()) < std::string_view(b->key()); });
      out += '{';
      for (size_t i = 0; i < members.size(); ++i) {
        if (i) out += ',';
        out += jsonString(members[i]->key());
        out += ':';
        writeSorted(out, members[i]->value());
      }
      out += '}';
      return;
    }
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v.get_array()) {
        if (!first) out += ',';
        first = false;
        writeSorted(out, item);
      }
      out += ']';
      return;
    }
    case boost::json::kind::string:
      out += jsonString(v.get_string());
      return;
    case boost::json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::int64:
      out += std::to_string(v.get_int64());
      return;
    case boost::json::kind::uint64:
      out += std::to_string(v.get_uint64());
      return;
    case boost::json::kind::double_:
      out += jsonNumber(v.get_double());
      return;
    case boost::json::kind::null:
      out += "null";
      return;
  }
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    unsigned char c = static_cast<unsigned char>(text.front());
    size_t length = utf8Length(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
      text.remove_prefix(1);
      continue;
    }
    std::string_view unit = text.substr(0, length);
    text.remove_prefix(length);
    if (unit == "\xE2\x80\xA8" || unit == "\xE2\x80\xA9") {
      appendEscape(out, unit.back() == '\xA8' ? 0x2028 : 0x2029);
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '<': case '>': case '&': appendEscape(out, c); continue;
      default: break;
    }
    if (c < 0x20) {
      appendEscape(out, c);
      continue;
    }
    out += unit;
  }
  out += '"';
  return out;
}

std::string jsonNumber(double number) {
  if (!std::isfinite(number)) return "0";
  if (number == 0) return "0";  // also for -0
  return shortestText(number);
}

std::string jsonSorted(const boost::json::value& value) {
  std::string out;
  writeSorted(out, value);
  return out;
}

JsonRecord& JsonRecord::add(std::string_view key, std::string_view text) {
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
