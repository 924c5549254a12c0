/*
 * Keeps one session token in the desktop Secret Service through libsecret, under a fixed schema
 * with two fixed attributes. Each of read, write and erase opens its own synchronous service
 * connection, works on the items those attributes match and releases everything before it returns.
 * None of them unlocks or creates a collection. Locked items count as unreadable, and a write
 * needs an existing, unlocked default collection. Every failure is folded into a Status, and the
 * GLib error text is dropped.
 */
#include "platform/linux/secret_store.hpp"

#include <libsecret/secret.h>

#include <string>

namespace lark::platform {
namespace {

// The schema is static, so every search and store gets the same pointer. The entry with a null
// name ends the attribute list.
const SecretSchema* session_schema() {
  static const SecretSchema schema = {
      "app.larkspiral.desktop.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// A fresh table is built for each call. Its keys and values are string literals with no free
// functions, so unref releases only the table itself.
struct Attributes {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  Attributes() {
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>("Larkspiral"));
    g_hash_table_insert(table, const_cast<char*>("user"), const_cast<char*>("session"));
  }
  ~Attributes() { g_hash_table_unref(table); }
};

// Returns null when no connection can be made. The error detail is discarded, so callers only see
// a failure.
SecretService* connect_service() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  g_clear_error(&error);
  return service;
}

// Items of the entry, secrets loaded where they are unlocked; never asks to unlock.
GList* find_items(SecretService* service, bool load_secrets, bool& failed) {
  Attributes attributes;
  GError* error = nullptr;
  GList* items = secret_service_search_sync(
      service, session_schema(), attributes.table,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL |
                                     (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : 0)),
      nullptr, &error);
  // A search error marks the whole lookup as failed even if some items came back, and read and
  // erase then skip their loops.
  failed = error != nullptr;
  g_clear_error(&error);
  return items;
}

}  // namespace

host::SecretStore::Read SecretServiceStore::read() {
  SecretService* service = connect_service();
  if (service == nullptr) return {Status::failed, {}};
  bool failed = false;
  GList* items = find_items(service, true, failed);
  // The first unlocked match: a stale item in a locked collection must not hide a readable one.
  Read out{failed ? Status::failed : Status::not_found, {}};
  for (GList* it = items; it != nullptr && !failed; it = it->next) {
    auto* item = SECRET_ITEM(it->data);
    if (secret_item_get_locked(item)) {
      out.status = Status::failed;  // unless an unlocked one follows
      continue;
    }
    SecretValue* value = secret_item_get_secret(item);
    const char* text = value ? secret_value_get_text(value) : nullptr;
    out = text != nullptr ? Read{Status::ok, text} : Read{Status::failed, {}};
    if (value) secret_value_unref(value);
    if (out.status == Status::ok) break;
  }
  // g_list_free_full drops the reference on each returned item as well as freeing the list.
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return out;
}

host::SecretStore::Status SecretServiceStore::write(std::string_view secret) {
  SecretService* service = connect_service();
  if (service == nullptr) return Status::failed;
  // Only an existing, unlocked default collection is written to: creating or unlocking one
  // would put a prompt in front of the player.
  GError* error = nullptr;
  // The alias is looked up without loading its items. A missing default or a locked collection
  // ends in failed before anything is stored.
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  g_clear_error(&error);
  if (collection == nullptr || secret_collection_get_locked(collection)) {
    if (collection) g_object_unref(collection);
    g_object_unref(service);
    return Status::failed;
  }
  g_object_unref(collection);
  Attributes attributes;
  // Copied into a std::string so that c_str has a terminating null. The explicit length is passed
  // as well.
  const std::string text(secret);
  SecretValue* value = secret_value_new(text.c_str(), static_cast<gssize>(text.size()),
                                        "text/plain");
  // A store with the same schema and attributes updates a matching item already in that collection
  // instead of adding a second one.
  const gboolean ok = secret_service_store_sync(service, session_schema(), attributes.table,
                                                SECRET_COLLECTION_DEFAULT, "Larkspiral session",
                                                value, nullptr, &error);
  g_clear_error(&error);
  secret_value_unref(value);
  g_object_unref(service);
  return ok ? Status::ok : Status::failed;
}

host::SecretStore::Status SecretServiceStore::erase() {
  SecretService* service = connect_service();
  if (service == nullptr) return Status::failed;
  bool failed = false;
  GList* items = find_items(service, false, failed);
  // Deletes each match in turn. The result is ok when at least one delete succeeded and none
  // failed. The first failed delete stops the loop and leaves failed, and an empty result stays
  // not_found.
  Status status = failed ? Status::failed : Status::not_found;
  for (GList* it = items; it != nullptr && !failed; it = it->next) {
    GError* error = nullptr;
    if (secret_item_delete_sync(SECRET_ITEM(it->data), nullptr, &error)) {
      status = Status::ok;
    } else {
      status = Status::failed;
      failed = true;
    }
    g_clear_error(&error);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return status;
}

}  // namespace lark::platform
