/*
 * Reads minisign public keys and signatures and verifies a message against them with OpenSSL's
 * Ed25519 and BLAKE2b-512. The strict Base64 codec serves twice: minisign_verify_base64 first
 * decodes the whole key and signature file texts from Base64, then the parsers split those texts
 * into lines and decode the Base64 lines inside them. Parsing checks only the layout, the lengths
 * and the algorithm tag. minisign_verify then checks the key id, the signature over the message or
 * its hash, and the global signature over the signature bytes followed by the trusted comment.
 * Every failure comes back as a reason, not an exception.
 */
#include "facilities/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace lark::facilities {
namespace {

// Standard Base64 alphabet: a character's position is its 6-bit value, so base64_value and
// encode_base64 share this one table.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for any character outside the alphabet, '=' included; decode_base64 handles padding
// before calling this.
int base64_value(char c) {
  const auto at = kAlphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Ed25519 over `message`; false for a bad signature and for any library failure alike.
bool ed25519_verify(const std::array<std::uint8_t, 32>& key,
                    const std::array<std::uint8_t, 64>& signature,
                    std::span<const std::uint8_t> message) {
  // The key is built from the raw 32 bytes. A null result, where OpenSSL refused the key, falls
  // through to the false below.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
      &EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 takes no separate digest, so the init gets null for it and the verify is one call over
  // the whole message.
  if (!pkey || !ctx ||
      EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

// Returns nothing when OpenSSL fails or reports a length other than the 64 bytes of the array.
std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> message) {
  std::array<std::uint8_t, 64> hash{};
  unsigned int length = 0;
  if (EVP_Digest(message.data(), message.size(), hash.data(), &length, EVP_blake2b512(),
                 nullptr) != 1 ||
      length != hash.size()) {
    return std::nullopt;
  }
  return hash;
}

// Splits into lines on "\n", dropping one "\r" before each break; a final empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    // Example: "a", CR, LF, "b" gives "a" and "b". A text ending in two line breaks gives a last
    // empty line, because only the empty text left after the final break ends the loop.
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

// Works four characters at a time into a 24-bit group, and only the last group may carry padding,
// so an '=' anywhere else reaches base64_value and fails. Example: 8 characters reserve 6 bytes; a
// last group ending in two '=' yields one byte, and one ending in one '=' yields two.
std::optional<std::string> decode_base64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::size_t padding = 0;
    // Padding is counted from the end. An '=' in the third place with none in the fourth counts as
    // a data character and is refused.
    if (last && text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Padded positions add zero bits, so the group still shifts out to the full 24 bits.
      const int v = i < 4 - padding ? base64_value(text[at + i]) : 0;
      if (v < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    // The bits that padding leaves unused must be zero: one text, one encoding.
    if ((padding == 1 && (group & 0xff) != 0) || (padding == 2 && (group & 0xffff) != 0)) {
      return std::nullopt;
    }
    // The top byte is always written; with one '=' the middle byte is written too, and with none
    // all three are.
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>(group >> 8 & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

// Takes three bytes at a time; a short final group writes n+1 characters and pads to four with
// '='. Example: 5 bytes reserve 8 characters, and the last 2 bytes give three characters and one
// '='.
std::string encode_base64(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
    if (n > 2) group |= bytes[at + 2];
    for (std::size_t i = 0; i < 4; ++i) {
      out.push_back(i <= n ? kAlphabet[group >> (18 - 6 * i) & 0x3f] : '=');
    }
  }
  return out;
}

// Expects exactly two lines. The second decodes to 42 bytes: the tag "Ed", then 8 bytes of key id
// and 32 of key, copied in that order.
std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  // Because lines_of keeps an empty line before a final break, a key text ending in two line
  // breaks has three lines and is refused here.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return std::nullopt;
  auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 2 + 8 + 32 || raw->substr(0, 2) != "Ed") return std::nullopt;
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// Expects exactly four lines. The second decodes to 74 bytes: a two-byte algorithm tag, 8 bytes of
// key id and 64 of signature. The fourth decodes to the 64-byte global signature.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::nullopt;
  }
  auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 2 + 8 + 64) return std::nullopt;
  MinisignSignature sig;
  const auto alg = raw->substr(0, 2);
  // "ED" marks a signature over the message's BLAKE2b-512 hash and "Ed" one over the message
  // itself; any other tag is refused.
  if (alg == "ED") {
    sig.prehashed = true;
  } else if (alg != "Ed") {
    return std::nullopt;
  }
  std::memcpy(sig.keyId.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // Kept byte for byte, because the global signature is checked over exactly these bytes.
  sig.trustedComment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return std::nullopt;
  std::memcpy(sig.globalSignature.data(), global->data(), 64);
  return sig;
}

std::optional<std::string> minisign_verify(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::span<const std::uint8_t> message) {
  // A key id mismatch is reported before any cryptography runs.
  if (key.keyId != signature.keyId) return "the signature was made with another key";
  bool ok;
  if (signature.prehashed) {
    const auto hash = blake2b512(message);
    if (!hash) return "the signature library cannot hash the package";
    ok = ed25519_verify(key.key, signature.signature, *hash);
  } else {
    ok = ed25519_verify(key.key, signature.signature, message);
  }
  if (!ok) return "the signature does not match the package";
  // The global signature covers the 64 signature bytes followed by the trusted comment's bytes, so
  // neither can be swapped on its own. It is checked only after the message signature holds.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (!ed25519_verify(key.key, signature.globalSignature, global)) {
    return "the signature's trusted comment does not verify";
  }
  return std::nullopt;
}

// Each of the four stages reports its own reason: the outer Base64, the file layout, the inner
// Base64 lines and finally the signatures.
std::optional<std::string> minisign_verify_base64(std::string_view pubkey_base64,
                                                  std::string_view signature_base64,
                                                  std::span<const std::uint8_t> message) {
  auto key_text = decode_base64(pubkey_base64);
  if (!key_text) return "the public key is not valid Base64";
  auto key = parse_minisign_public_key(*key_text);
  if (!key) return "the public key is not a minisign public key";
  auto sig_text = decode_base64(signature_base64);
  if (!sig_text) return "the signature is not valid Base64";
  auto sig = parse_minisign_signature(*sig_text);
  if (!sig) return "the signature is not a minisign signature";
  return minisign_verify(*key, *sig, message);
}

}  // namespace lark::facilities
