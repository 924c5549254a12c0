// Watches the League client link: runs discovery and the supervisor and prints every published
// event as one JSON line on stdout.
//
//   lcu-probe [--lockfile-dir DIR]... [--trusted-pem FILE] [--exit-after N]
//
// With --lockfile-dir only those folders are searched (and no process list); without it, this
// machine's discovery runs. --trusted-pem replaces the League root, for the fake client's test
// root; the program itself never offers that.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "net/tls_library.hpp"
#include "lcu/connection_slot.hpp"
#include "lcu/discovery.hpp"
#include "lcu/replay_buffer.hpp"
#include "lcu/supervisor.hpp"

namespace {

using namespace lark::lcu;

class FolderDiscovery : public DiscoveryPlatform {
 public:
  explicit FolderDiscovery(std::vector<std::filesystem::path> folders)
      : folders_(std::move(folders)) {}
  std::vector<std::filesystem::path> install_folders() const override { return folders_; }
  std::vector<ProcessInfo> process_snapshot() const override { return {}; }

 private:
  std::vector<std::filesystem::path> folders_;
};

class PrintingEmitter : public LcuEventEmitter {
 public:
  PrintingEmitter(boost::asio::io_context& ioc, long exit_after)
      : ioc_(ioc), exit_after_(exit_after) {}
  void emit(std::string_view, std::string payload) override {
    std::fwrite(payload.data(), 1, payload.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (exit_after_ > 0 && ++printed_ >= exit_after_) ioc_.stop();
  }

 private:
  boost::asio::io_context& ioc_;
  long exit_after_;
  long printed_ = 0;
};

int usage() {
  std::cerr << "usage: lcu-probe [--lockfile-dir DIR]... [--trusted-pem FILE] [--exit-after N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!lark::net::start_tls_library()) {
    std::cerr << "cannot start the TLS library\n";
    return 1;
  }
  std::vector<std::filesystem::path> folders;
  std::string pem_file;
  long exit_after = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--lockfile-dir")
      folders.emplace_back(argv[++i]);
    else if (arg == "--trusted-pem")
      pem_file = argv[++i];
    else if (arg == "--exit-after")
      exit_after = std::stol(argv[++i]);
    else
      return usage();
  }

  LcuSessionOptions session;
  if (!pem_file.empty()) {
    std::ifstream in(pem_file, std::ios::binary);
    if (!in) {
      std::cerr << "lcu-probe: cannot read " << pem_file << "\n";
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    session.trusted_pem = text.str();
  }
  std::shared_ptr<const DiscoveryPlatform> platform =
      folders.empty() ? system_discovery_platform()
                      : std::make_shared<FolderDiscovery>(std::move(folders));

  boost::asio::io_context ioc;
  boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code&, int) { ioc.stop(); });
  LcuPublishContext context{std::make_shared<PrintingEmitter>(ioc, exit_after),
                            std::make_shared<LcuReplayBuffer>()};
  start_lcu_supervisor(ioc.get_executor(), context, std::make_shared<LcuConnectionSlot>(),
                       lcu_supervisor_deps(platform, session));
  ioc.run();
  return 0;
}
