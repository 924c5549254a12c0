#pragma once
// A small tray host for the tests: owns org.kde.StatusNotifierWatcher on its own connection to the
// session bus, records the items that register, and talks to an item the way a desktop's panel
// does (Activate for a left click, the dbusmenu for the menu). Calls are asynchronous and waited
// for by iterating the default main context, so the item may live in the same process.
#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lark::test {

class TestTrayHost {
 public:
  // Connects and, as a tray host does, starts owning the watcher name (`owned()` tells when that
  // is done); with `serve` false it only talks to items.
  explicit TestTrayHost(bool serve = true);
  ~TestTrayHost();
  TestTrayHost(const TestTrayHost&) = delete;
  TestTrayHost& operator=(const TestTrayHost&) = delete;

  bool owned() const { return owned_; }
  // The items that registered, as (bus name, object path).
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

  // Each waits up to a few seconds for the answer; nothing (or false) when none came.
  bool activate(const std::string& bus, const std::string& path);
  std::optional<GVariant*> property(const std::string& bus, const std::string& path,
                                    const char* name);
  // The menu's entries below the root, as (id, label).
  std::optional<std::vector<std::pair<int, std::string>>> menu(const std::string& bus,
                                                               const std::string& menu_path);
  bool click(const std::string& bus, const std::string& menu_path, int id);

  // Waits for `done` while iterating the default main context.
  static bool wait_for(const std::function<bool()>& done, int timeout_ms = 5000);

 private:
  std::optional<GVariant*> call(const std::string& bus, const std::string& path,
                                const char* interface, const char* method, GVariant* params);

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint own_id_ = 0;
  bool owned_ = false;
  std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace lark::test
