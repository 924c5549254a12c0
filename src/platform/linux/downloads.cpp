/*
 * Returns the user's download directory from GLib, or nothing when it is unset or empty.
 */
#include "platform/downloads.hpp"

#include <glib.h>

namespace lark::platform {

std::optional<std::filesystem::path> downloads_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir == nullptr || *dir == '\0') return std::nullopt;
  return std::filesystem::path(dir);
}

}  // namespace lark::platform
