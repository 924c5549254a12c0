#pragma once
// Minisign signatures (Ed25519) of update packages, checked with OpenSSL.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lark::facilities {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the message is signed as its BLAKE2b-512 hash
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// Strict standard Base64 (padding required, no white space); nothing when malformed.
std::optional<std::string> decode_base64(std::string_view text);
std::string encode_base64(std::span<const std::uint8_t> bytes);

// A public-key file: an untrusted comment line, then the key line "Ed" + key id + key in Base64.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);

// A signature file: untrusted comment, signature line, trusted comment, global signature line.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Empty when `message` carries a valid signature of `key`, with a valid global signature over
// the signature and its trusted comment; otherwise why not.
std::optional<std::string> minisign_verify(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::span<const std::uint8_t> message);

// As above with the settings' forms: the key and the signature each as Base64 of the file text.
std::optional<std::string> minisign_verify_base64(std::string_view pubkey_base64,
                                                  std::string_view signature_base64,
                                                  std::span<const std::uint8_t> message);

}  // namespace lark::facilities
