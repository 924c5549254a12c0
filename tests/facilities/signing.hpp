/*
 * Builds minisign-format keys and signature files for the tests, using OpenSSL Ed25519. make
 * creates a fresh key pair whose key id is filled with one chosen byte. public_file and
 * signature_file write the text files, and the setting functions wrap them in Base64 the way
 * settings store them. signature_file signs the message or its hash through sign_raw, then signs
 * that signature followed by the trusted comment to give the global signature on the last line.
 */
#pragma once
// A minisign key pair made for the test, and signature files made with it.
#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "facilities/minisign.hpp"

namespace lark::facilities::testing {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct TestKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> pk{};
  // The private key is shared, so a copied TestKey, such as one with a changed keyId, still signs
  // with the same key.
  std::shared_ptr<EVP_PKEY> sk;

  static TestKey make(std::uint8_t id_byte) {
    TestKey k;
    k.sk.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    std::size_t length = k.pk.size();
    // A failed key generation or public-key read aborts the run instead of returning an unusable
    // key.
    if (!k.sk || EVP_PKEY_get_raw_public_key(k.sk.get(), k.pk.data(), &length) != 1) std::abort();
    k.keyId.fill(id_byte);
    return k;
  }

  // The public-key file's text.
  std::string public_file() const {
    // The key line is "Ed", the 8-byte id and the 32-byte public key, 42 bytes in all, before
    // Base64.
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(keyId.data()), keyId.size());
    raw.append(reinterpret_cast<const char*>(pk.data()), pk.size());
    return "untrusted comment: minisign public key test\n" + encode_base64(bytes_of(raw)) + "\n";
  }
  // As the settings hold it.
  std::string pubkey_setting() const { return encode_base64(bytes_of(public_file())); }

  // Ed25519 through the one-shot DigestSign with no digest signs m directly, and the result is 64
  // bytes.
  std::array<std::uint8_t, 64> sign_raw(std::span<const std::uint8_t> m) const {
    std::array<std::uint8_t, 64> sig{};
    std::size_t length = sig.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, sk.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig.data(), &length, m.data(), m.size()) != 1) {
      std::abort();
    }
    return sig;
  }

  // The signature file's text; `prehashed` signs the BLAKE2b-512 hash ("ED").
  std::string signature_file(std::string_view message, bool prehashed = true,
                             std::string trusted = "timestamp:1765700000\tfile:pkg") const {
    std::array<std::uint8_t, 64> sig;
    if (prehashed) {
      std::array<std::uint8_t, 64> hash{};
      unsigned int length = 0;
      if (EVP_Digest(message.data(), message.size(), hash.data(), &length, EVP_blake2b512(),
                     nullptr) != 1) {
        std::abort();
      }
      sig = sign_raw(hash);
    } else {
      sig = sign_raw(bytes_of(message));
    }
    // The signature line is a two-letter algorithm tag, the 8-byte id and the 64-byte signature,
    // 74 bytes before Base64.
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(keyId.data()), keyId.size());
    line.append(reinterpret_cast<const char*>(sig.data()), sig.size());
    // The global signature covers the 64 signature bytes followed by the trusted comment text, so
    // changing either one breaks it.
    std::vector<std::uint8_t> global(sig.begin(), sig.end());
    global.insert(global.end(), trusted.begin(), trusted.end());
    const auto global_sig = sign_raw(global);
    return "untrusted comment: signature from minisign secret key\n" +
           encode_base64(bytes_of(line)) + "\ntrusted comment: " + trusted + "\n" +
           encode_base64(global_sig) + "\n";
  }
  std::string signature_setting(std::string_view message, bool prehashed = true) const {
    return encode_base64(bytes_of(signature_file(message, prehashed)));
  }
};

}  // namespace lark::facilities::testing
