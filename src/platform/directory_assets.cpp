/*
 * Serves files from a folder. "/" maps to index.html, and any path containing ".." is refused. The
 * file is read whole in binary, its content type comes from the extension, every response allows
 * any origin, and HTML also carries the configured page policy.
 */
#include "platform/directory_assets.hpp"

#include <fstream>
#include <sstream>

namespace lark::platform {
namespace {

// The match is case-sensitive, so ".HTML" or a file without an extension gets
// application/octet-stream.
std::string content_type_of(const std::filesystem::path& p) {
  const auto ext = p.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".json") return "application/json";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".png") return "image/png";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

}  // namespace

DirectoryAssets::DirectoryAssets(std::filesystem::path root, std::string csp)
    : root_(std::move(root)), csp_(std::move(csp)) {}

std::optional<AssetResponse> DirectoryAssets::lookup(std::string_view path) const {
  std::string wanted = path == "/" ? "/index.html" : std::string(path);
  if (wanted.find("..") != std::string::npos) return std::nullopt;
  // The leading "/" is dropped because joining an absolute path would replace root_; "/app.js"
  // becomes root_/app.js.
  const auto file = root_ / wanted.substr(1);
  std::ifstream in(file, std::ios::binary);
  // A missing or unreadable file gives nothing.
  if (!in) return std::nullopt;
  std::stringstream body;
  body << in.rdbuf();
  AssetResponse out;
  out.body = body.str();
  out.content_type = content_type_of(file);
  out.headers.emplace_back("Access-Control-Allow-Origin", "*");
  if (out.content_type == "text/html") out.headers.emplace_back("Content-Security-Policy", csp_);
  return out;
}

}  // namespace lark::platform
