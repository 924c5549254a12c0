/*
 * Decides on Linux whether the running program file may be replaced. install_facts gathers the
 * file's type, its owner, whether its folder is writable, whether it lies in a build tree and
 * whether it sits in a system location. is_own_install requires all five to allow an update, and
 * updatable_install applies that rule for the effective user.
 */
#include "facilities/install_target.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>

namespace lark::facilities {

bool is_own_install(const InstallFacts& facts, unsigned uid) {
  return facts.regularFile && facts.ownerUid == uid && facts.folderWritable &&
         !facts.inBuildTree && !facts.packageManaged;
}

std::optional<std::filesystem::path> running_program() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A replaced program shows as "<path> (deleted)"; that path is no longer this program.
  if (ec || !path.is_absolute() || path.string().ends_with(" (deleted)")) return std::nullopt;
  return path;
}

InstallFacts install_facts(const std::filesystem::path& program) {
  InstallFacts facts;
  struct stat st {};
  // lstat does not follow links, so a symlink is not taken for a regular file, and a failed call
  // leaves regularFile false.
  if (::lstat(program.c_str(), &st) == 0) {
    facts.regularFile = S_ISREG(st.st_mode);
    facts.ownerUid = st.st_uid;
  }
  const auto folder = program.parent_path();
  // access checks against the real user; W_OK and X_OK are both needed to create and rename
  // entries in the folder.
  facts.folderWritable = !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
  for (auto dir = folder; !dir.empty(); dir = dir.parent_path()) {
    std::error_code ec;
    if (std::filesystem::exists(dir / "CMakeCache.txt", ec)) {
      facts.inBuildTree = true;
      break;
    }
    // The root's parent_path is the root itself, so the walk stops there.
    if (dir == dir.root_path()) break;
  }
  const std::string text = program.lexically_normal().string();
  for (std::string_view system : {"/usr/", "/bin/", "/sbin/", "/lib/", "/opt/"}) {
    if (text.starts_with(system)) facts.packageManaged = true;
  }
  // /usr/local/ also matches "/usr/", so it is cleared again here.
  if (text.starts_with("/usr/local/")) facts.packageManaged = false;
  return facts;
}

std::optional<std::filesystem::path> updatable_install(const std::filesystem::path& program) {
  if (!is_own_install(install_facts(program), ::geteuid())) return std::nullopt;
  return program;
}

}  // namespace lark::facilities
