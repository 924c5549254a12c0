#pragma once
#include <cstdint>
#include <string>

namespace lark::lcu {

// The answer of an import: written under `name`, or a question about one of the player's pages.
struct ImportResult {
  enum class Status { Imported, NeedsConfirmation };
  Status status = Status::Imported;
  std::string name;          // Imported
  std::int64_t page_id = 0;  // NeedsConfirmation
  std::string page_name;     // NeedsConfirmation

  static ImportResult imported(std::string name);
  static ImportResult needs_confirmation(std::int64_t page_id, std::string page_name);

  friend bool operator==(const ImportResult&, const ImportResult&) = default;
};

// {"status":"imported","name":…} or {"status":"needsConfirmation","pageId":…,"pageName":…}.
std::string write_import_result(const ImportResult& result);

}  // namespace lark::lcu
