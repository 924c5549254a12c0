/*
 * Turns parsed JSON values into typed C++ values, each reader returning false and leaving its
 * output untouched when the value does not fit. RecordReader reads one record from either an
 * object, looking fields up by key, or a positional array, looking them up by index. Its chained
 * calls stop working after the first failure, so finish only has to check a single flag.
 */
#include "json/read.hpp"

#include <limits>

namespace lark::json {

bool is_exact_int(const Value& v) {
  if (v.is_number_unsigned()) {
    // Non-negative integers are stored as unsigned, so a value above the signed maximum, such as
    // 9223372036854775808, is refused here. This keeps the cast in read_int from wrapping.
    return v.get_ref<const Value::number_unsigned_t&>() <=
           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  // Reached only for integers stored as signed. A float token such as 1.0 is number_float and
  // fails.
  return v.is_number_integer();
}

std::optional<std::uint64_t> read_positive_id(const Value& v) {
  if (v.is_number_unsigned()) {
    const auto id = v.get<std::uint64_t>();
    // Zero gives nothing, while the whole unsigned range is accepted, unlike read_int.
    return id > 0 ? std::optional(id) : std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto id = v.get<std::int64_t>();
    // For example, -5 gives nothing and 7 gives 7.
    return id > 0 ? std::optional(std::uint64_t(id)) : std::nullopt;
  }
  return std::nullopt;
}

bool read_int(const Value& v, std::int64_t& out) {
  if (!is_exact_int(v)) return false;
  // is_exact_int has already bounded an unsigned value to the signed maximum, so this cast is
  // exact.
  out = v.is_number_unsigned()
            ? static_cast<std::int64_t>(v.get_ref<const Value::number_unsigned_t&>())
            : v.get_ref<const Value::number_integer_t&>();
  return true;
}

bool read_number(const Value& v, double& out) {
  if (v.is_number_unsigned()) {
    // Integers above 2^53 round to the nearest double.
    out = static_cast<double>(v.get_ref<const Value::number_unsigned_t&>());
  } else if (v.is_number_integer()) {
    out = static_cast<double>(v.get_ref<const Value::number_integer_t&>());
  } else if (v.is_number_float()) {
    out = v.get_ref<const Value::number_float_t&>();
  } else {
    return false;
  }
  return true;
}

bool read_bool(const Value& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get_ref<const Value::boolean_t&>();
  return true;
}

bool read_string(const Value& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get_ref<const Value::string_t&>();
  return true;
}

bool read_int_list(const Value& v, std::vector<std::int64_t>& out) {
  return read_list(v, out, read_int);
}

const Value* member(const Value& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  const auto& members = v.get_ref<const Value::object_t&>();
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

RecordReader::RecordReader(const Value& v, std::size_t field_count) : value_(v) {
  // A shorter array is accepted; its missing trailing fields give nullptr from field.
  ok_ = v.is_object() || (v.is_array() && v.size() <= field_count);
}

const Value* RecordReader::field(std::size_t index, std::string_view key) const {
  if (value_.is_object()) return member(value_, key);
  // field is reached only while ok_ holds, so value_ is an object or an array here.
  const auto& items = value_.get_ref<const Value::array_t&>();
  // An index past the end reads like a missing key.
  return index < items.size() ? &items[index] : nullptr;
}

}  // namespace lark::json
