// Update signatures: the public-key and signature file readers, verification, and the settings'
// Base64 forms. Input: public-key file NUL signature file NUL signed bytes.
//  - verifying the parsed files and verifying their Base64 forms give the same verdict;
//  - Base64 written by the program reads back to the same bytes.
#include <cstdint>
#include <span>
#include <string>

#include "facilities/minisign.hpp"
#include "fuzz_support.hpp"

using namespace lark;

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parts = fuzz::split_parts(fuzz::as_text(data, size), 3);
  const std::string_view key_file = parts[0];
  const std::string_view signature_file = parts[1];
  const auto message = bytes_of(parts[2]);

  auto key = facilities::parse_minisign_public_key(key_file);
  auto signature = facilities::parse_minisign_signature(signature_file);
  std::optional<std::string> verdict = std::string("unreadable");
  if (key && signature) {
    verdict = facilities::minisign_verify(*key, *signature, message);
    FUZZ_CHECK(!verdict || !verdict->empty());
  }

  const std::string key_setting = facilities::encode_base64(bytes_of(key_file));
  const std::string signature_setting = facilities::encode_base64(bytes_of(signature_file));
  auto by_settings =
      facilities::minisign_verify_base64(key_setting, signature_setting, message);
  FUZZ_CHECK(by_settings.has_value() == verdict.has_value());

  // The settings may hold any text; a broken one is refused, never trusted.
  auto raw = facilities::minisign_verify_base64(key_file, signature_file, message);
  if (!raw) {
    auto k = facilities::decode_base64(key_file);
    auto s = facilities::decode_base64(signature_file);
    FUZZ_CHECK(k && s);
  }

  for (std::string_view part : parts) {
    if (part.empty()) continue;
    auto decoded = facilities::decode_base64(facilities::encode_base64(bytes_of(part)));
    FUZZ_CHECK(decoded && *decoded == part);
  }
  return 0;
}
