#include "fakes/test_certificates.hpp"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace lark::fakes {
namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& path) {
  std::string text = path.string();
  text.insert(text.begin(), '\'');
  text.push_back('\'');
  return text;
}

void run(const std::string& command) {
  const std::string line = command + " >/dev/null 2>&1";
  if (std::system(line.c_str()) != 0) {
    throw std::runtime_error("openssl failed: " + command);
  }
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

constexpr const char* kEcKey = "-newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes";

void make_root(const fs::path& folder, const std::string& name, const std::string& common_name) {
  run("openssl req -x509 " + std::string(kEcKey) + " -keyout " + quoted(folder / (name + ".key")) +
      " -out " + quoted(folder / (name + ".pem")) + " -days 3650 -subj '/CN=" + common_name +
      "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
}

CertificateFiles make_leaf(const fs::path& folder, const std::string& name, const std::string& root,
                           const std::string& extensions, int days) {
  const fs::path key = folder / (name + ".key");
  const fs::path csr = folder / (name + ".csr");
  const fs::path cert = folder / (name + ".pem");
  const fs::path ext = folder / (name + ".ext");
  write_text(ext, extensions);
  run("openssl req " + std::string(kEcKey) + " -keyout " + quoted(key) + " -out " + quoted(csr) +
      " -subj '/CN=127.0.0.1'");
  run("openssl x509 -req -in " + quoted(csr) + " -CA " + quoted(folder / (root + ".pem")) +
      " -CAkey " + quoted(folder / (root + ".key")) + " -CAcreateserial -out " + quoted(cert) +
      " -days " + std::to_string(days) + " -extfile " + quoted(ext));
  return {cert, key};
}

}  // namespace

TestCertificates make_test_certificates(const fs::path& folder) {
  fs::create_directories(folder);
  make_root(folder, "root", "Lark Test Root");
  make_root(folder, "other-root", "Lark Other Root");
  const std::string with_ip =
      "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  const std::string without_ip =
      "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  TestCertificates certs;
  certs.folder = folder;
  certs.good_leaf = make_leaf(folder, "leaf", "root", with_ip, 365);
  certs.other_root_leaf = make_leaf(folder, "other-leaf", "other-root", with_ip, 365);
  // A negative validity makes a certificate that ended before it began: expired now.
  certs.expired_leaf = make_leaf(folder, "expired-leaf", "root", with_ip, -1);
  certs.no_ip_leaf = make_leaf(folder, "no-ip-leaf", "root", without_ip, 365);
  certs.root_pem_file = folder / "root.pem";
  certs.root_pem = read_text(certs.root_pem_file);
  certs.other_root_pem = read_text(folder / "other-root.pem");
  return certs;
}

namespace {
// Removes the run's certificates when the process ends.
struct OwnedCertificates {
  TestCertificates certs;
  ~OwnedCertificates() {
    std::error_code ignored;
    if (!certs.folder.empty()) fs::remove_all(certs.folder, ignored);
  }
};
}  // namespace

const TestCertificates& test_certificates() {
  static std::once_flag once;
  static OwnedCertificates owned;
  std::call_once(once, [] {
    std::string pattern = (fs::temp_directory_path() / "lark-certs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
    owned.certs = make_test_certificates(pattern);
  });
  return owned.certs;
}

}  // namespace lark::fakes
