#pragma once
// The interface files that the program carries inside itself, Brotli-compressed, with the
// content-security-policy hashes of its scripts. Built into the program and immutable at run time.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lark::config {

enum class CspHashKind { Script, Style };

// "'sha256-" + Base64 of the SHA-256 of the file's plain bytes + "'" (53 characters).
struct CspHash {
  CspHashKind kind = CspHashKind::Script;
  std::string value;
  bool operator==(const CspHash&) const = default;
};

struct EmbeddedFile {
  std::string_view path;  // begins with "/"
  std::span<const std::uint8_t> compressed;
};

class EmbeddedAssets {
 public:
  EmbeddedAssets(std::vector<EmbeddedFile> files, std::vector<CspHash> globalHashes,
                 std::map<std::string, std::vector<CspHash>, std::less<>> pageHashes);

  // Called once when the application starts; the store needs no set-up.
  void setup() const {}

  // The file's plain bytes; nothing when no file has that path or its bytes cannot be decompressed.
  std::optional<std::vector<std::uint8_t>> lookup(std::string_view path) const;

  // Every path with its compressed bytes, ordered by path.
  const std::vector<EmbeddedFile>& entries() const { return files_; }

  // The global hashes in their stored order, then the page's own ones.
  std::vector<CspHash> cspHashesFor(std::string_view pagePath) const;

 private:
  std::vector<EmbeddedFile> files_;
  std::vector<CspHash> globalHashes_;
  std::map<std::string, std::vector<CspHash>, std::less<>> pageHashes_;
};

// Brotli decompression in steps of 4 KiB; nothing when the bytes are not one complete stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> compressed);

// The production build of the interface, generated from the web build when the program is built.
EmbeddedAssets embedded_interface_files();

}  // namespace lark::config
