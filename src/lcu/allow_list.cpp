/*
 * Decides whether a method and path may be requested. GET may use a fixed set of exact paths, and
 * any method may use template rows where "{id}" matches one decimal segment. fill_path_id builds
 * concrete paths from such templates.
 */
#include "lcu/allow_list.hpp"

#include <array>
#include <vector>

namespace lark::lcu {
namespace {

// Consulted only for GET.
constexpr std::array<std::string_view, 5> kExactGetPaths = {
    "/lol-gameflow/v1/session",
    "/riotclient/region-locale",
    "/lol-champ-select/v1/session",
    "/lol-gameflow/v1/gameflow-phase",
    "/lol-champ-select/v1/pickable-champion-ids",
};

struct TemplateRow {
  LcuMethod method;
  std::string_view path_template;
};

constexpr std::array<TemplateRow, 7> kTemplateRows = {{
    {LcuMethod::GET, "/lol-perks/v1/pages"},
    {LcuMethod::GET, "/lol-perks/v1/inventory"},
    {LcuMethod::POST, "/lol-perks/v1/pages"},
    {LcuMethod::Delete, "/lol-perks/v1/pages/{id}"},
    {LcuMethod::GET, "/lol-summoner/v1/current-summoner"},
    {LcuMethod::GET, "/lol-item-sets/v1/item-sets/{id}/sets"},
    {LcuMethod::PUT, "/lol-item-sets/v1/item-sets/{id}/sets"},
}};

// For example, "/a/b" gives "", "a" and "b". A trailing slash adds an empty last segment, so
// "/lol-perks/v1/pages/" does not match "/lol-perks/v1/pages".
std::vector<std::string_view> split_segments(std::string_view text) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) {
      segments.push_back(text.substr(start));
      return segments;
    }
    segments.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
}

bool is_id_segment(std::string_view segment) {
  // Only digits are accepted: no sign, no empty segment, and at most 20 characters, the length of
  // UINT64_MAX.
  if (segment.empty() || segment.size() > 20) return false;
  for (char c : segment) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool matches_template(std::string_view path_template, std::string_view path) {
  const auto wanted = split_segments(path_template);
  const auto given = split_segments(path);
  if (wanted.size() != given.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] == "{id}") {
      if (!is_id_segment(given[i])) return false;
    } else if (wanted[i] != given[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Exact GET paths are tried first, then template rows with the same method. DELETE
// "/lol-perks/v1/pages/42" matches; "/lol-perks/v1/pages/abc" does not.
bool lcu_endpoint_allowed(LcuMethod method, std::string_view path) {
  if (method == LcuMethod::GET) {
    for (auto exact : kExactGetPaths) {
      if (path == exact) return true;
    }
  }
  for (const auto& row : kTemplateRows) {
    if (row.method == method && matches_template(row.path_template, path)) return true;
  }
  return false;
}

// For example, "/lol-item-sets/v1/item-sets/{id}/sets" with 7 gives
// "/lol-item-sets/v1/item-sets/7/sets". A template without "{id}" comes back unchanged.
std::string fill_path_id(std::string_view path_template, std::uint64_t id) {
  constexpr std::string_view kPlaceholder = "{id}";
  const std::string digits = std::to_string(id);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = path_template.find(kPlaceholder, start);
    if (at == std::string_view::npos) break;
    out.append(path_template.substr(start, at - start));
    out.append(digits);
    start = at + kPlaceholder.size();
  }
  out.append(path_template.substr(start));
  return out;
}

}  // namespace lark::lcu
