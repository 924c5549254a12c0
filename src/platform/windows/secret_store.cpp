/*
 * Stores, reads and deletes one generic credential named by `target_`. The secret travels as
 * UTF-16 bytes and is turned back into UTF-8 strictly on reading, and the wide copies are zeroed
 * after use. Apart from success, callers can tell "not found" from other failures when reading and
 * erasing.
 */
#include "platform/windows/secret_store.hpp"

#include <windows.h>
#include <wincred.h>

#include <cstring>

#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {

// With the defaults, user "session" and service "Larkspiral" give the target "session.Larkspiral".
CredentialStore::CredentialStore(std::string service, std::string user)
    : target_(to_wide(user + "." + service)), user_(to_wide(user)) {}

host::SecretStore::Read CredentialStore::read() {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    return {GetLastError() == ERROR_NOT_FOUND ? Status::not_found : Status::failed, {}};
  }
  Read out;
  const DWORD size = credential->CredentialBlobSize;
  // An odd byte count cannot be UTF-16: 10 bytes make 5 characters, while 9 bytes fail.
  if (size % 2 != 0) {
    out.status = Status::failed;  // not UTF-16 text
  } else {
    std::wstring text(size / 2, L'\0');
    if (size > 0) std::memcpy(text.data(), credential->CredentialBlob, size);
    // Text that is not valid UTF-16 yields no value and makes the read fail.
    auto utf8 = to_utf8_strict(text);
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    out.status = utf8 ? Status::ok : Status::failed;
    if (utf8) out.secret = std::move(*utf8);
  }
  // Reached on both the success and the failure paths, so the buffer from CredReadW is freed
  // exactly once.
  CredFree(credential);
  return out;
}

host::SecretStore::Status CredentialStore::write(std::string_view secret) {
  std::wstring blob = to_wide(secret);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target_.data();
  credential.UserName = user_.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  // Writing replaces any credential already under the same target. An empty secret is stored as a
  // zero-length blob.
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  const bool ok = CredWriteW(&credential, 0);
  SecureZeroMemory(blob.data(), blob.size() * sizeof(wchar_t));
  return ok ? Status::ok : Status::failed;
}

host::SecretStore::Status CredentialStore::erase() {
  if (CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0)) return Status::ok;
  return GetLastError() == ERROR_NOT_FOUND ? Status::not_found : Status::failed;
}

}  // namespace lark::platform::windows
