#include "facilities/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace lark::facilities {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Splits into lines on "\n", dropping one "\r" before each break; a final empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready() || text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
  sodium_ready();
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return std::nullopt;
  auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 2 + 8 + 32 || raw->substr(0, 2) != "Ed") return std::nullopt;
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::nullopt;
  }
  auto raw = decode_base64(lines[1]);
  if (!raw || raw->size() != 2 + 8 + 64) return std::nullopt;
  MinisignSignature sig;
  const auto alg = raw->substr(0, 2);
  if (alg == "ED") {
    sig.prehashed = true;
  } else if (alg != "Ed") {
    return std::nullopt;
  }
  std::memcpy(sig.keyId.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trustedComment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) return std::nullopt;
  std::memcpy(sig.globalSignature.data(), global->data(), 64);
  return sig;
}

std::optional<std::string> minisign_verify(const MinisignPublicKey& key,
                                           const MinisignSignature& signature,
                                           std::span<const std::uint8_t> message) {
  if (!sodium_ready()) return "the signature library cannot start";
  if (key.keyId != signature.keyId) return "the signature was made with another key";
  int ok;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), message.data(), message.size(), nullptr, 0);
    ok = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                     key.key.data());
  } else {
    ok = crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                     key.key.data());
  }
  if (ok != 0) return "the signature does not match the package";
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return "the signature's trusted comment does not verify";
  }
  return std::nullopt;
}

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
