/*
 * Builds the two answers of an import and writes either as one compact JSON object whose fields
 * depend on its status.
 */
#include "lcu/import/import_result.hpp"

#include "json/write.hpp"

namespace lark::lcu {

ImportResult ImportResult::imported(std::string name) {
  ImportResult r;
  r.status = Status::Imported;
  r.name = std::move(name);
  return r;
}

ImportResult ImportResult::needs_confirmation(std::int64_t page_id, std::string page_name) {
  ImportResult r;
  r.status = Status::NeedsConfirmation;
  r.page_id = page_id;
  r.page_name = std::move(page_name);
  return r;
}

std::string write_import_result(const ImportResult& result) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  // Only the fields of the current status are written. For example, an Imported result keeps
  // `page_id` at 0, and that value never appears.
  if (result.status == ImportResult::Status::Imported) {
    w.key("status").string("imported").key("name").string(result.name);
  } else {
    w.key("status")
        .string("needsConfirmation")
        .key("pageId")
        .integer(result.page_id)
        .key("pageName")
        .string(result.page_name);
  }
  w.end_object();
  return out;
}

}  // namespace lark::lcu
