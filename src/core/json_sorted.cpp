/*
 * Writes a parsed value as text with a stable member order, so that equal objects give the same
 * text however their members were ordered. writeSorted walks the value recursively, appending to
 * the one string that jsonSorted returns, and leaves strings and fractional numbers to the
 * encoders in json.h.
 */
#include "core/json_sorted.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace mirvane {
namespace {

void writeSorted(std::string& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::object: {
      const auto& object = v.get_object();
      std::vector<const boost::json::key_value_pair*> members;
      // Sorting pointers leaves the const document untouched and copies no subtree.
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
      // Integers are written from their own type, since a double cannot hold them all:
      // 9007199254740993 would come out changed.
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

std::string jsonSorted(const boost::json::value& value) {
  std::string out;
  writeSorted(out, value);
  return out;
}

}  // namespace mirvane
