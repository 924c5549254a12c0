/*
 * Writes a lockfile under a temporary name, then renames it into place, so a polling reader sees
 * either no file or the whole line.
 */
#include "fakes/lockfile_writer.hpp"

#include <unistd.h>
#include <fstream>

namespace lark::fakes {

void write_lockfile(const std::filesystem::path& folder, std::uint16_t port,
                    std::string_view password, std::string_view protocol) {
  std::filesystem::create_directories(folder);
  const auto target = folder / "lockfile";
  const auto temporary = folder / "lockfile.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // For example, port 2999 and password "pw" give "LeagueClient:<pid>:2999:pw:https".
    out << "LeagueClient:" << ::getpid() << ':' << port << ':' << password << ':' << protocol;
  }
  std::filesystem::rename(temporary, target);  // readers never see half a file
}

}  // namespace lark::fakes
