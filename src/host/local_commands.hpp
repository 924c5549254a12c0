#pragma once
// The commands that touch only this machine: the session token in the credential store and the
// data export to the Downloads folder.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/answer.hpp"

namespace lark::host {

// The credential store entry of the account token (service "Larkspiral", user "session").
// Implementations never log or copy the secret anywhere else.
class SecretStore {
 public:
  enum class Status { ok, not_found, failed };
  struct Read {
    Status status = Status::failed;
    std::string secret;
  };
  virtual ~SecretStore() = default;
  virtual Read read() = 0;
  virtual Status write(std::string_view secret) = 0;
  virtual Status erase() = 0;  // not_found counts as erased by the caller
};

bool is_valid_session_token(std::string_view token);

Answer session_load(SecretStore& store);
Answer session_store(SecretStore& store, std::string_view token);
Answer session_clear(SecretStore& store);

inline constexpr std::size_t kMaxExportBytes = 52'428'800;
inline constexpr int kMaxExportDepth = 127;

// Exactly one JSON value, white space around it, nesting up to 127 levels, finite numbers, no BOM.
bool is_valid_export(std::string_view text);

// "larkspiral-export-" + whole Unix seconds (0 before 1970) + ".json".
std::string export_file_name(std::chrono::system_clock::time_point now);

struct ExportEnv {
  // The user's Downloads folder, or nothing when the system names none.
  std::function<std::optional<std::filesystem::path>()> downloads_folder;
  std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
};

Answer save_export(const ExportEnv& env, std::string_view contents);

}  // namespace lark::host
