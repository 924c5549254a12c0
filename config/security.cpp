/*
 * Builds the base content-security policy from the server and static-data origins, and rewrites a
 * policy for one page by adding that page's script and style hashes and nonces. page_policy parses
 * the policy text into named directives with their sources. It then appends the extra sources to
 * script-src and style-src, creating a missing directive at the end. Finally it joins everything
 * back with "; ". The base string that content_security_policy returns is the kind of text
 * page_policy takes as input.
 */
#include "config/security.hpp"

#include <algorithm>

namespace lark::config {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits on spaces and tabs only, and runs of blanks give no empty words, so "  a\tb " gives {"a",
// "b"}.
std::vector<std::string> split_blanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// Each ';'-separated chunk becomes one directive: its first word is the name and the rest are its
// sources. Blank chunks, as in "a;;b" or after a trailing ';', are dropped. Directive order and
// duplicate names stay as written.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    const std::size_t end = policy.find(';');
    std::vector<std::string> words = split_blanks(policy.substr(0, end));
    if (!words.empty()) {
      Directive d{std::move(words.front()), {}};
      d.sources.assign(std::make_move_iterator(words.begin() + 1),
                       std::make_move_iterator(words.end()));
      directives.push_back(std::move(d));
    }
    // For the last chunk find returned npos and substr already took the rest, so the loop stops
    // instead of stepping past the end.
    if (end == std::string_view::npos) break;
    policy.remove_prefix(end + 1);
  }
  return directives;
}

void add_sources(std::vector<Directive>& directives, std::string_view name,
                 const std::vector<std::string>& nonces, const std::vector<std::string>& hashes) {
  // With nothing to add, the directive is left untouched: it is not created and gets no 'self'.
  if (nonces.empty() && hashes.empty()) return;
  auto it = std::find_if(directives.begin(), directives.end(),
                         [&](const Directive& d) { return d.name == name; });
  if (it == directives.end()) {
    directives.push_back({std::string(name), {}});
    it = std::prev(directives.end());
  }
  // 'self' is placed ahead of the new sources unless it is already listed. For example, nonces
  // {"ab"} with no script-src directive appends "script-src 'self' 'nonce-ab'".
  if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
    it->sources.emplace_back("'self'");
  for (const std::string& nonce : nonces) it->sources.push_back("'nonce-" + nonce + "'");
  // Hashes are appended exactly as given, while each nonce gets wrapped in 'nonce-…' quotes above.
  for (const std::string& hash : hashes) it->sources.push_back(hash);
}

}  // namespace

// Joins the eight fixed directives in order with "; ". The origins are inserted exactly as given,
// so an empty static origin leaves a trailing space in img-src and a doubled space in connect-src.
std::string content_security_policy(std::string_view serverOrigin, std::string_view staticOrigin) {
  const std::string server(serverOrigin), statics(staticOrigin);
  const std::string directives[] = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data: " + statics,
      "connect-src 'self' ipc: http://ipc.localhost " + statics + " " + server,
      "object-src 'none'",
      "base-uri 'self'",
      "frame-ancestors 'none'",
  };
  std::string policy;
  for (const std::string& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d;
  }
  return policy;
}

SecuritySettings build_security_settings() {
  SecuritySettings settings;
  settings.csp = content_security_policy(server_origin(), static_origin());
  return settings;
}

std::string page_policy(std::string_view policy, const std::vector<CspHash>& hashes,
                        const std::vector<std::string>& scriptNonces,
                        const std::vector<std::string>& styleNonces) {
  std::vector<Directive> directives = parse_policy(policy);
  std::vector<std::string> scriptHashes, styleHashes;
  for (const CspHash& h : hashes)
    (h.kind == CspHashKind::Script ? scriptHashes : styleHashes).push_back(h.value);
  add_sources(directives, "script-src", scriptNonces, scriptHashes);
  add_sources(directives, "style-src", styleNonces, styleHashes);

  std::string out;
  // Sources are rejoined with single spaces, so tabs or repeated blanks in the input policy do not
  // survive.
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const std::string& s : d.sources) out += " " + s;
  }
  return out;
}

}  // namespace lark::config
