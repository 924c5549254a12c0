#pragma once
#include <filesystem>
#include <string>

namespace lark::fakes {

// A certificate and its private key, as PEM files.
struct CertificateFiles {
  std::filesystem::path certificate;
  std::filesystem::path key;
};

// Certificates made for this test run with OpenSSL's API in a fresh temporary folder:
// a root, and leaves for 127.0.0.1 that are good, from another root, expired, or without an IP
// subject alternative name.
struct TestCertificates {
  std::filesystem::path folder;
  std::string root_pem;        // the root the good, expired and no-IP leaves chain to
  std::string other_root_pem;  // the root of `other_root_leaf`
  std::filesystem::path root_pem_file;
  CertificateFiles good_leaf;
  CertificateFiles other_root_leaf;
  CertificateFiles expired_leaf;
  CertificateFiles no_ip_leaf;
};

// Made once per process, on first use; throws when that fails.
const TestCertificates& test_certificates();

// Makes a full set in the given folder (created when missing).
TestCertificates make_test_certificates(const std::filesystem::path& folder);

}  // namespace lark::fakes
