/*
 * Makes randomly named temporary folders, reads whole files and reads environment variables for
 * tests.
 */
#include "fakes/temp_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace lark::fakes {

std::filesystem::path make_temp_folder(const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    // sizeof kLetters counts the terminating zero, so subtracting one keeps the index within the
    // 36 letters and digits.
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code ec;
    // create_directory returns false when the name is taken, so a clash just tries a new name;
    // after 100 failed attempts it throws.
    if (std::filesystem::create_directory(base / name, ec)) return base / name;
  }
  throw std::runtime_error("cannot make a temporary folder under " + base.string());
}

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string, since the stream then reads nothing.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace lark::fakes
