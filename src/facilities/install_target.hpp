#pragma once
// Which program file this process may update, autostart and restart: the running executable,
// resolved once at start. The updater replaces it only when it is an install the user owns.
#include <filesystem>
#include <optional>

namespace lark::facilities {

// What the updater's rule looks at for one program file.
struct InstallFacts {
  bool regularFile = false;
  unsigned ownerUid = 0;
  bool folderWritable = false;  // the user can create and rename files in its folder
  bool inBuildTree = false;     // its folder or one above holds a CMakeCache.txt
  bool packageManaged = false;  // under /usr (but not /usr/local), /bin, /sbin, /lib or /opt
};

// An install the user owns: a regular file of theirs in a folder they can write, neither in a
// build tree nor where the system's package manager keeps its programs.
bool is_own_install(const InstallFacts& facts, unsigned uid);

// The running executable's path (Linux: resolved through /proc/self/exe; Windows: its module
// file); none when it cannot be read.
std::optional<std::filesystem::path> running_program();

// The facts of `program` as the file system shows them now.
InstallFacts install_facts(const std::filesystem::path& program);

// `program` when it is an install this user owns, else none. Nothing in the environment changes it.
std::optional<std::filesystem::path> updatable_install(const std::filesystem::path& program);

}  // namespace lark::facilities
