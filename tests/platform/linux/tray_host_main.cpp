// clang-format off
// The test tray host as a program, for the runs of the real program:
//   lark_tray_host serve <file>        owns the watcher name, then creates <file>.owned; writes
//                                      "<bus> <path>" per item to <file>
//   lark_tray_host activate <bus>      a left click on the item's icon
//   lark_tray_host menu <bus>          prints the menu's entries, one "<id> <label>" per line
//   lark_tray_host click <bus> <id>    chooses a menu entry
//   lark_tray_host icon <bus>          prints the icon pixmaps' sizes, "<w>x<h> <bytes>" per line
// Exits 1 when the item does not answer.
// clang-format on
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "tray_host.hpp"

using lark::test::TestTrayHost;

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string what = argv[1];
  const std::string bus = argv[2];
  if (what == "serve") {
    std::signal(SIGTERM, [](int) { stop = 1; });
    TestTrayHost host;
    std::size_t written = 0;
    bool announced = false;
    TestTrayHost::wait_for(
        [&] {
          // The program looks for a tray host once, at its start: the runs start it only after
          // this file says the name is owned.
          if (!announced && host.owned()) {
            std::ofstream(std::string(argv[2]) + ".owned");
            announced = true;
          }
          for (; written < host.items().size(); ++written) {
            std::ofstream out(argv[2], std::ios::app);
            out << host.items()[written].first << ' ' << host.items()[written].second << std::endl;
          }
          return stop != 0;
        },
        24 * 3600 * 1000);
    return 0;
  }
  TestTrayHost host(false);
  if (what == "activate") return host.activate(bus, "/StatusNotifierItem") ? 0 : 1;
  // The menu lives where the item's Menu property says.
  std::string menu_path;
  if (auto path = host.property(bus, "/StatusNotifierItem", "Menu")) {
    menu_path = g_variant_get_string(*path, nullptr);
    g_variant_unref(*path);
  }
  if (menu_path.empty()) return 1;
  if (what == "menu") {
    auto entries = host.menu(bus, menu_path);
    if (!entries) return 1;
    for (const auto& [id, label] : *entries) std::printf("%d %s\n", id, label.c_str());
    return 0;
  }
  if (what == "click" && argc == 4) return host.click(bus, menu_path, std::stoi(argv[3])) ? 0 : 1;
  if (what == "icon") {
    auto pixmaps = host.property(bus, "/StatusNotifierItem", "IconPixmap");
    if (!pixmaps) return 1;
    GVariantIter* iter = nullptr;
    g_variant_get(*pixmaps, "a(iiay)", &iter);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    while (g_variant_iter_next(iter, "(ii@ay)", &w, &h, &bytes)) {
      std::printf("%dx%d %zu\n", w, h, g_variant_get_size(bytes));
      g_variant_unref(bytes);
    }
    g_variant_iter_free(iter);
    g_variant_unref(*pixmaps);
    return 0;
  }
  return 2;
}
