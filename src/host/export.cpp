#include <cmath>

#include "host/export_file.hpp"
#include "host/local_commands.hpp"
#include "json/path_text.hpp"

namespace lark::host {
namespace {

// Counts nesting and refuses numbers that do not fit a double; the values themselves are dropped.
class ExportChecker : public nlohmann::json::json_sax_t {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t value, const string_t&) override { return std::isfinite(value); }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return ++depth_ <= kMaxExportDepth; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_ <= kMaxExportDepth; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
};

}  // namespace

bool is_valid_export(std::string_view text) {
  // A byte-order mark is not white space; the reader would otherwise skip it silently.
  if (text.starts_with("\xEF\xBB\xBF")) return false;
  // The reader takes a NUL byte for the end of the input and would accept a valid prefix; JSON
  // has no place for a raw NUL (a text must escape it), so one anywhere refuses the text.
  if (text.find('\0') != std::string_view::npos) return false;
  ExportChecker checker;
  return nlohmann::json::sax_parse(text.begin(), text.end(), &checker,
                                   nlohmann::json::input_format_t::json, true, false);
}

std::string export_file_name(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  const long long value = seconds.count() < 0 ? 0 : seconds.count();
  return "larkspiral-export-" + std::to_string(value) + ".json";
}

Answer save_export(const ExportEnv& env, std::string_view contents) {
  // The size check comes first so an oversized text is never parsed.
  if (contents.size() > kMaxExportBytes) return Answer::error("invalid_export");
  if (!is_valid_export(contents)) return Answer::error("invalid_export");
  auto folder = env.downloads_folder ? env.downloads_folder() : std::nullopt;
  if (!folder || folder->empty()) return Answer::error("no_downloads_folder");
  const auto path = *folder / export_file_name(env.clock());
  if (!write_file_atomically(path, contents)) return Answer::error("write_failed");
  return Answer::success(write_json(nlohmann::json(json::path_to_utf8(path))));
}

}  // namespace lark::host
