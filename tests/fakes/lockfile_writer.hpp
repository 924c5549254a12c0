#pragma once
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lark::fakes {

// Writes `lockfile` in the folder as the League client does: name:pid:port:password:protocol.
void write_lockfile(const std::filesystem::path& folder, std::uint16_t port,
                    std::string_view password, std::string_view protocol = "https");

}  // namespace lark::fakes
