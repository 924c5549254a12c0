#pragma once
// Starting the program with the user's session, with the launch argument "--minimized". One
// implementation per system: an XDG autostart entry on Linux, the `Run` value on Windows.
#include <optional>
#include <string>

namespace lark::facilities {

class AutostartEntry {
 public:
  virtual ~AutostartEntry() = default;
  // Whether the entry is in force.
  virtual bool is_enabled() const = 0;
  // Empty on success, otherwise why.
  virtual std::optional<std::string> enable() const = 0;
  virtual std::optional<std::string> disable() const = 0;
};

}  // namespace lark::facilities
