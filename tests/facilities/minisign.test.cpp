/*
 * Tests minisign signature checking. The main table runs public-key and signature files, both
 * given as Base64 of their text the way settings hold them, through minisign_verify_base64 against
 * a message; the call returns nullopt for a valid signature and a reason text otherwise. Further
 * tests cover the signature parser, the strict Base64 decoder, files made by the minisign tool,
 * and the built-in updater key. Keys and signature files come from TestKey in signing.hpp.
 */
#include "facilities/minisign.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/app_context.hpp"
#include "signing.hpp"

namespace lark::facilities {
namespace {

using testing::bytes_of;
using testing::TestKey;

// Replaces the text of the line at index, counted from 0, and keeps its newline and the rest of
// the text. Example: index 2 skips past two newlines and replaces the third line. The index must
// be below the number of lines.
std::string replace_line(std::string text, int index, std::string_view with) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  const auto end = text.find('\n', start);
  return text.replace(start, end - start, with);
}

TEST(Minisign, VerificationTable) {
  const auto key = TestKey::make(0x11);
  auto other_id = key;
  other_id.keyId.fill(0x22);
  const auto stranger = TestKey::make(0x11);  // same id, another key
  const std::string message = "the package bytes \x00\x01\x02";
  const std::string good = key.signature_file(message);
  const std::string legacy = key.signature_file(message, false);

  struct Case {
    const char* name;
    std::string pubkey;     // Base64 of the public-key file
    std::string signature;  // Base64 of the signature file
    std::string message;
    bool valid;
  };
  const auto b64 = [](std::string_view s) { return encode_base64(bytes_of(s)); };
  std::string tampered_comment = replace_line(good, 2, "trusted comment: timestamp:0\tfile:evil");
  std::string bad_line = replace_line(good, 1, "not*base64!");
  // Cuts the file just before the trusted comment, leaving only the first two lines.
  std::string truncated = good.substr(0, good.find("trusted comment"));
  std::string bad_alg = good;
  bad_alg.replace(bad_alg.find('\n') + 1, 2, "QU");  // the line now starts with "AD"
  // prehashed signs the BLAKE2b hash of the message and legacy signs the message itself; both must
  // verify. The crlf case shows that a trailing CR on the comment lines is tolerated. stranger has
  // the same key id as key but its own key pair, so a matching id alone must not pass.
  const Case cases[] = {
      {"prehashed", key.pubkey_setting(), b64(good), message, true},
      {"legacy", key.pubkey_setting(), b64(legacy), message, true},
      {"crlf lines", key.pubkey_setting(),
       b64(replace_line(replace_line(good, 0, "untrusted comment: x\r"), 2,
                        "trusted comment: timestamp:1765700000\tfile:pkg\r")),
       message, true},
      {"wrong key id", other_id.pubkey_setting(), b64(good), message, false},
      {"another key", stranger.pubkey_setting(), b64(good), message, false},
      {"tampered message", key.pubkey_setting(), b64(good), message + "!", false},
      {"legacy tampered message", key.pubkey_setting(), b64(legacy), "x" + message, false},
      {"tampered trusted comment", key.pubkey_setting(), b64(tampered_comment), message, false},
      {"signature not base64", key.pubkey_setting(), "@@@@" + b64(good), message, false},
      {"signature line not base64", key.pubkey_setting(), b64(bad_line), message, false},
      {"signature without trusted comment", key.pubkey_setting(), b64(truncated), message, false},
      {"unknown algorithm", key.pubkey_setting(), b64(bad_alg), message, false},
      {"public key not base64", "%%%%", b64(good), message, false},
      {"public key file malformed", b64("just one line"), b64(good), message, false},
  };
  for (const auto& c : cases) {
    auto why = minisign_verify_base64(c.pubkey, c.signature, bytes_of(c.message));
    EXPECT_EQ(!why.has_value(), c.valid) << c.name << ": " << why.value_or("valid");
  }
}

TEST(Minisign, PrehashedFlagAndTrustedCommentAreRead) {
  const auto key = TestKey::make(0x33);
  auto sig = parse_minisign_signature(key.signature_file("m", true, "file:a b"));
  ASSERT_TRUE(sig);
  EXPECT_TRUE(sig->prehashed);
  EXPECT_EQ(sig->trustedComment, "file:a b");
  EXPECT_EQ(sig->keyId, key.keyId);
  auto legacy = parse_minisign_signature(key.signature_file("m", false));
  ASSERT_TRUE(legacy);
  EXPECT_FALSE(legacy->prehashed);
}

TEST(Minisign, Base64IsStrict) {
  EXPECT_EQ(decode_base64("aGk="), "hi");
  // Refused inputs include empty text, missing padding, whitespace, padding followed by more data,
  // the URL-safe alphabet, too much padding, and a last character whose unused bits are not zero
  // (aGl=, aR==).
  for (const char* bad : {"", "aGk", "aGk=\n", "aG k=", "aGk=aGk=", "a-_=", "aGl=", "aR==", "a===", "===="}) {
    EXPECT_FALSE(decode_base64(bad)) << bad;
  }
}

// Reads a fixture as raw bytes from the fixture folder set at build time; a missing file gives an
// empty string.
std::string fixture(const char* name) {
  std::ifstream in(std::filesystem::path(LARK_FIXTURES_DIR) / "minisign" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files made by the minisign tool itself (a key without password, `-S` and the legacy `-S -l`).
TEST(Minisign, SignaturesOfTheMinisignToolVerify) {
  const auto b64 = [](std::string_view s) { return encode_base64(bytes_of(s)); };
  const std::string key = b64(fixture("key.pub"));
  const std::string package = fixture("package.bin");
  ASSERT_FALSE(package.empty());
  std::string flipped = package;
  // Flips one bit of the package, so both signature styles must then fail.
  flipped[3] ^= 0x01;
  for (const char* signature : {"package.bin.minisig", "package.bin.legacy.minisig"}) {
    const std::string sig = b64(fixture(signature));
    EXPECT_EQ(minisign_verify_base64(key, sig, bytes_of(package)), std::nullopt) << signature;
    EXPECT_TRUE(minisign_verify_base64(key, sig, bytes_of(flipped))) << signature;
  }
}

// The built-in key is stored as Base64 of a public-key file, so it must decode and then parse as
// one.
TEST(Minisign, TheBuiltInKeyIsAMinisignPublicKey) {
  auto text = decode_base64(config::updater_pubkey());
  ASSERT_TRUE(text);
  EXPECT_TRUE(parse_minisign_public_key(*text));
}

}  // namespace
}  // namespace lark::facilities
