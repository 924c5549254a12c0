/*
 * Asks the running game's live API for the items the active player holds and turns the answer into
 * a list of item ids. `live_own_items` splits the base address and builds a TLS configuration that
 * offers ALPN. It fetches the active player's name, then that player's items with the name
 * percent-encoded into the query. Each outcome maps to one of three results: a list of ids, an
 * empty optional meaning no game is running, or a ClientError. `read_live_items` parses the list
 * leniently about UTF-8. It also rejects an entry that repeats its "itemID" key, which only a
 * second scan over the raw text can detect.
 */
#include "live/live_items.hpp"

#include <charconv>

#include "json/json.hpp"
#include "live/live_http.hpp"

namespace lark::live {
namespace {

constexpr std::string_view kPlayerPath = "/liveclientdata/activeplayername";
constexpr std::string_view kItemsPath = "/liveclientdata/playeritems";

// These are the unreserved characters of RFC 3986; every other byte is percent-encoded.
bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Whether one quoted key token (quotes included) names "itemID", escapes decoded.
bool names_item_id(std::string_view token) {
  // Without a backslash the raw token is compared directly. Otherwise it is decoded as a JSON
  // string, so an escaped spelling of "itemID" still counts.
  if (token.find('\\') == std::string_view::npos) return token == "\"itemID\"";
  auto decoded = json::parse(token);
  return decoded && decoded->is_string() && decoded->get_ref<const std::string&>() == "itemID";
}

// The value model keeps only the last of a repeated key, so repeats are found on the text: a
// scan over JSON that has already been read in full, looking at the keys of the top array's
// objects.
bool repeats_item_id(std::string_view text) {
  struct Frame {
    bool object = false;
    bool expect_key = false;
    int item_ids = 0;
  };
  std::vector<Frame> stack;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' || c == '[') {
      // A new '{' expects a key at once; a '[' never expects one.
      stack.push_back({c == '{', c == '{', 0});
      ++i;
    } else if (c == '}' || c == ']') {
      if (!stack.empty()) stack.pop_back();
      ++i;
    } else if (c == ',') {
      // Inside an object the next string after a comma is a key; inside an array it is a value.
      if (!stack.empty() && stack.back().object) stack.back().expect_key = true;
      ++i;
    } else if (c == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      ++i;
      if (!stack.empty() && stack.back().object && stack.back().expect_key) {
        stack.back().expect_key = false;
        // Only objects lying directly in the top-level array count as entries. For example, in
        // [{"itemID":1,"itemID":2}] the second key raises `item_ids` to 2, and the scan returns
        // true.
        const bool entry = stack.size() == 2 && !stack.front().object;
        if (entry && names_item_id(text.substr(start, i - start)) && ++stack.back().item_ids > 1) {
          return true;
        }
      }
    } else {
      ++i;
    }
  }
  return false;
}

bool read_live_item(const json::Value& v, LiveItem& out) {
  LiveItem item;
  json::RecordReader reader(v, 1);
  // Each entry must carry "itemID", read as an integer.
  reader.required(0, "itemID", item.itemID, json::read_int);
  return reader.finish(item, out);
}

// "https://<IPv4>:<port>" split into its address and port.
bool split_base_address(std::string_view base, std::string& address, std::uint16_t& port) {
  constexpr std::string_view scheme = "https://";
  if (!base.starts_with(scheme)) return false;
  base.remove_prefix(scheme.size());
  const auto colon = base.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view digits = base.substr(colon + 1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The digits must be used up entirely; an empty port, a sign, 0 or a value above 65535 fails.
  if (ec != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) {
    return false;
  }
  address = std::string(base.substr(0, colon));
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string percent_encode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case every byte becomes three characters.
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // For example, a space (0x20) becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> read_active_player_name(std::string_view body) {
  auto value = json::parse(body);
  // The body must be a JSON string; anything else, null included, is rejected.
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::vector<LiveItem>> read_live_items(std::string_view body) {
  // Invalid UTF-8 is replaced once, so the parse and the repeat scan both read the same text.
  const std::string text = json::to_utf8_lossy(body);
  json::ParseOptions options;
  options.lossy_utf8 = true;
  auto value = json::parse(text, nullptr, options);
  if (!value) return std::nullopt;
  std::vector<LiveItem> items;
  if (!json::read_list(*value, items, read_live_item)) return std::nullopt;
  // The scan runs only after a successful parse, so it only ever sees well-formed JSON.
  if (repeats_item_id(text)) return std::nullopt;
  return items;
}

std::vector<std::int64_t> owned_item_ids(const std::vector<LiveItem>& items) {
  std::vector<std::int64_t> ids;
  for (const auto& item : items) {
    // Ids of 0 or below are dropped; order and duplicates are kept.
    if (item.itemID > 0) ids.push_back(item.itemID);
  }
  return ids;
}

std::string write_live_items(const std::optional<std::vector<std::int64_t>>& items) {
  std::string out;
  json::Writer w(out);
  // No list is written as null, while an empty list is written as [].
  if (!items) {
    w.null();
    return out;
  }
  w.begin_array();
  for (std::int64_t id : *items) w.integer(id);
  w.end_array();
  return out;
}

boost::asio::awaitable<LiveItemsResult> live_own_items(LiveGameOptions options) {
  using Items = std::optional<std::vector<std::int64_t>>;
  using Outcome = LiveHttpAnswer::Outcome;
  constexpr auto kClientError = lcu::CommandErrorKind::ClientError;

  LiveHttpClient client;
  // A malformed base address fails before any request is made.
  if (!split_base_address(options.base_address, client.address, client.port))
    co_return kClientError;
  auto tls = lcu::lcu_tls_config(true, options.trusted_pem);
  if (!tls) co_return kClientError;
  client.tls = std::move(tls.value());
  client.request_timeout = options.request_timeout;

  // No answer, or no active player: no game is running.
  auto player = co_await live_get(client, std::string(kPlayerPath));
  // No answer, or a refused lookup, means no game is running, so the result is an empty Items
  // rather than an error.
  if (player.outcome == Outcome::NoAnswer || player.outcome == Outcome::NotSuccess) {
    co_return Items();
  }
  // The game answered but its body could not be read, so this counts as an error.
  if (player.outcome == Outcome::BodyUnreadable) co_return kClientError;
  auto riot_id = read_active_player_name(player.body);
  if (!riot_id) co_return kClientError;

  std::string target(kItemsPath);
  target += "?riotId=";
  target += percent_encode(*riot_id);
  auto listed = co_await live_get(client, std::move(target));
  // The game answered a moment ago: a failure now is an error, not the absence of a game.
  if (listed.outcome == Outcome::NoAnswer || listed.outcome == Outcome::BodyUnreadable) {
    co_return kClientError;
  }
  // A refused item request is treated like the absence of a game, not as an error.
  if (listed.outcome == Outcome::NotSuccess) co_return Items();
  auto items = read_live_items(listed.body);
  if (!items) co_return kClientError;
  co_return Items(owned_item_ids(*items));
}

}  // namespace lark::live
