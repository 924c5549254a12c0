/*
 * Keeps the embedded files sorted by path so lookup can binary-search them, and decompresses a
 * file's Brotli bytes only when it is asked for. Content-security-policy hashes are held as a
 * global list plus per-page lists and merged on request.
 */
#include "config/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace lark::config {

EmbeddedAssets::EmbeddedAssets(std::vector<EmbeddedFile> files, std::vector<CspHash> globalHashes,
                               std::map<std::string, std::vector<CspHash>, std::less<>> pageHashes)
    : files_(std::move(files)),
      globalHashes_(std::move(globalHashes)),
      pageHashes_(std::move(pageHashes)) {
  // Sorting here is what makes the lower_bound in lookup valid, whatever order the files arrive
  // in.
  std::sort(files_.begin(), files_.end(),
            [](const EmbeddedFile& a, const EmbeddedFile& b) { return a.path < b.path; });
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::lookup(std::string_view path) const {
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  // lower_bound lands on the first path not less than the one asked for, so only an exact match
  // counts.
  if (it == files_.end() || it->path != path) return std::nullopt;
  return brotli_decompress(it->compressed);
}

std::vector<CspHash> EmbeddedAssets::cspHashesFor(std::string_view pagePath) const {
  std::vector<CspHash> out = globalHashes_;
  // pageHashes_ compares with std::less<>, so a string_view is found without building a string.
  if (auto it = pageHashes_.find(pagePath); it != pageHashes_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(
    std::span<const std::uint8_t> compressed) {
  constexpr std::size_t step = 4096;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(compressed.size());
  std::array<std::uint8_t, step> buffer{};
  std::size_t offset = 0;
  for (;;) {
    // For example, 10000 compressed bytes are fed as 4096, 4096 and 1808.
    const std::size_t chunk = std::min(step, compressed.size() - offset);
    std::size_t availableIn = chunk;
    const std::uint8_t* nextIn = compressed.data() + offset;
    BrotliDecoderResult result;
    do {
      std::size_t availableOut = buffer.size();
      std::uint8_t* nextOut = buffer.data();
      result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut,
                                             &nextOut, nullptr);
      out.insert(out.end(), buffer.data(), nextOut);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += chunk - availableIn;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the stored file is not what was written.
      if (offset != compressed.size()) return std::nullopt;
      return out;
    }
    // A decoder error, or a stream that still wants input when none is left, means the data is cut
    // short or corrupt.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT || offset >= compressed.size())
      return std::nullopt;
  }
}

}  // namespace lark::config
