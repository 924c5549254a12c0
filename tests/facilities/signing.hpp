#pragma once
// A minisign key pair made for the test, and signature files made with it.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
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
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};

  static TestKey make(std::uint8_t id_byte) {
    if (sodium_init() < 0) std::abort();
    TestKey k;
    crypto_sign_keypair(k.pk.data(), k.sk.data());
    k.keyId.fill(id_byte);
    return k;
  }

  // The public-key file's text.
  std::string public_file() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(keyId.data()), keyId.size());
    raw.append(reinterpret_cast<const char*>(pk.data()), pk.size());
    return "untrusted comment: minisign public key test\n" + encode_base64(bytes_of(raw)) + "\n";
  }
  // As the settings hold it.
  std::string pubkey_setting() const { return encode_base64(bytes_of(public_file())); }

  std::array<std::uint8_t, 64> sign_raw(std::span<const std::uint8_t> m) const {
    std::array<std::uint8_t, 64> sig{};
    crypto_sign_detached(sig.data(), nullptr, m.data(), m.size(), sk.data());
    return sig;
  }

  // The signature file's text; `prehashed` signs the BLAKE2b-512 hash ("ED").
  std::string signature_file(std::string_view message, bool prehashed = true,
                             std::string trusted = "timestamp:1765700000\tfile:pkg") const {
    std::array<std::uint8_t, 64> sig;
    if (prehashed) {
      std::array<std::uint8_t, 64> hash{};
      crypto_generichash(hash.data(), hash.size(), bytes_of(message).data(), message.size(),
                         nullptr, 0);
      sig = sign_raw(hash);
    } else {
      sig = sign_raw(bytes_of(message));
    }
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(keyId.data()), keyId.size());
    line.append(reinterpret_cast<const char*>(sig.data()), sig.size());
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
