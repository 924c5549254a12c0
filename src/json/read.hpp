// Typed readers over parsed values. Every reader returns false (and leaves its output alone) when
// the value breaks its rule; null is never accepted where a value is required.
//
//   bool read_ally(const json::Value& v, AllyMember& out) {
//     AllyMember m;
//     json::RecordReader r(v, 4);  // object form, or array form of at most 4 elements
//     r.required(0, "cellId", m.cellId, json::read_int)
//         .optional(1, "assignedPosition", m.assignedPosition, json::read_string);
//     return r.finish(m, out);
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lark::json {

using Value = nlohmann::json;

// An integer from a number token without fraction or exponent, within the signed 64-bit range.
bool is_exact_int(const Value& v);
bool read_int(const Value& v, std::int64_t& out);
// An id the page names something by: any integer above zero, whether the reader stored it as a
// signed or an unsigned value.
std::optional<std::uint64_t> read_positive_id(const Value& v);
// Any number as a double (integers converted to the nearest double).
bool read_number(const Value& v, double& out);
bool read_bool(const Value& v, bool& out);
bool read_string(const Value& v, std::string& out);

// A JSON array whose every element reads with `read_elem`; one bad element fails the list.
template <class T, class ReadElem>
bool read_list(const Value& v, std::vector<T>& out, ReadElem read_elem) {
  if (!v.is_array()) return false;
  std::vector<T> items;
  items.reserve(v.size());
  for (const Value& e : v) {
    T item{};
    if (!read_elem(e, item)) return false;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return true;
}

bool read_int_list(const Value& v, std::vector<std::int64_t>& out);

// The member `key` of an object, or nullptr when `v` is no object or lacks the key.
const Value* member(const Value& v, std::string_view key);

// Reads one record from its object form (keys looked up exactly, other keys ignored) or its array
// form (element i is field i; more elements than fields fail). Any other value, null included,
// fails. A failure anywhere sticks: later calls do nothing and `ok()` stays false.
class RecordReader {
 public:
  RecordReader(const Value& v, std::size_t field_count);

  bool ok() const { return ok_; }

  // A field that must be present (and not null).
  template <class T, class Read>
  RecordReader& required(std::size_t index, std::string_view key, T& out, Read read) {
    if (!ok_) return *this;
    const Value* f = field(index, key);
    if (f == nullptr || !read(*f, out)) ok_ = false;
    return *this;
  }

  // A field that may be missing: `out` keeps the default the caller put there. Present and null
  // fails, as does any other value that `read` refuses.
  template <class T, class Read>
  RecordReader& optional(std::size_t index, std::string_view key, T& out, Read read) {
    if (!ok_) return *this;
    const Value* f = field(index, key);
    if (f != nullptr && !read(*f, out)) ok_ = false;
    return *this;
  }

  // A field that may be missing or null (both give nothing).
  template <class T, class Read>
  RecordReader& nullable(std::size_t index, std::string_view key, std::optional<T>& out,
                         Read read) {
    if (!ok_) return *this;
    const Value* f = field(index, key);
    if (f == nullptr || f->is_null()) {
      out.reset();
      return *this;
    }
    T v{};
    if (!read(*f, v)) {
      ok_ = false;
      return *this;
    }
    out = std::move(v);
    return *this;
  }

  // Moves the record into `out` when every field read; the usual last line of a reader.
  template <class T>
  bool finish(T& record, T& out) {
    if (!ok_) return false;
    out = std::move(record);
    return true;
  }

 private:
  const Value* field(std::size_t index, std::string_view key) const;

  const Value& value_;
  bool ok_ = false;
};

}  // namespace lark::json
