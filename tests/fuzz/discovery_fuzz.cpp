// Finding the client: the lockfile's text, the client's command line (arguments separated by NUL
// bytes as /proc gives them) and the folder names resolved inside the Wine prefix.
//  - whatever credentials come out have a port of 1..65535 and a non-empty password;
//  - an executable name never holds a path separator.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "lcu/discovery.hpp"
#include "lcu/discovery_linux.hpp"

using namespace lark;

namespace {

void check_credentials(const std::optional<lcu::LcuCredentials>& c) {
  if (!c) return;
  FUZZ_CHECK(c->port >= 1);
  FUZZ_CHECK(!c->password.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  check_credentials(lcu::parse_lockfile(text));
  if (auto port = lcu::parse_port(text)) FUZZ_CHECK(*port >= 1);

  std::vector<std::string> args;
  for (std::string_view rest = text;;) {
    auto nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  check_credentials(lcu::parse_client_args(args));

  const std::string name = lcu::process_name_from_argv0(args.front());
  FUZZ_CHECK(name.find_first_of("/\\") == std::string::npos);
  const bool client = lcu::is_client_process_name(name);
  auto found = lcu::find_client_process({lcu::ProcessInfo{name, args}});
  check_credentials(found);
  if (found) FUZZ_CHECK(client);

  (void)lcu::resolve_wine_path(text, std::filesystem::path("/prefix"));
  (void)lcu::resolve_wine_path(text, std::nullopt);
  (void)lcu::join_windows_path(args.front(), text);
  return 0;
}
