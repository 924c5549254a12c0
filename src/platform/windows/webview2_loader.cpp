/*
 * Locates a WebView2 runtime DLL and binds its environment-creation export. find tries a
 * WebView2Loader.dll in the executable's folder, then the runtime folders that the registry names
 * under the current user and then the machine. Each candidate goes through from_loader or
 * from_folder, which load the DLL with load_dll, look up one export and write the reason into
 * `why` when they fail. Each object gets exactly one of loader_create_ and runtime_create_, and
 * create_environment calls that one. If every candidate fails, find throws a message that joins
 * all three reasons.
 */
#include "platform/windows/webview2_loader.hpp"

#include <filesystem>
#include <stdexcept>

#include "windows_text/wide_text.hpp"

namespace lark::platform::windows {
namespace {

constexpr wchar_t kClientStateKey[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t kFolderValue[] = L"EBWebView";

std::wstring registry_text(HKEY root) {
  HKEY key = nullptr;
  // KEY_WOW64_32KEY reads the 32-bit registry view; a missing key yields empty text, which
  // from_folder reports as "none registered".
  if (RegOpenKeyExW(root, kClientStateKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return {};
  }
  std::wstring out;
  DWORD type = 0, bytes = 0;
  // The first query passes no buffer and learns only the type and size in bytes; a value that is
  // not REG_SZ, or is shorter than one wide character, is ignored.
  if (RegQueryValueExW(key, kFolderValue, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      type == REG_SZ && bytes >= sizeof(wchar_t)) {
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key, kFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
      // The string is cut to the size of the second read, and any trailing nulls are dropped,
      // whether or not the stored data included its terminator.
      text.resize(bytes / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      out = std::move(text);
    }
  }
  RegCloseKey(key);
  return out;
}

HMODULE load_dll(const std::wstring& path, std::string& why) {
  std::error_code ec;
  // With an error_code the check cannot throw, and a missing file is reported as "no <path>"
  // instead of as a failed load.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
    why = "no " + to_utf8(path);
    return nullptr;
  }
  // Its own folder first for its dependencies, never the program's current folder.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) why = "cannot load " + to_utf8(path) + ": " + system_error_text(GetLastError());
  return module;
}

}  // namespace

std::string version_text(const RuntimeVersion& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion out{};
  std::size_t part = 0;
  std::size_t digits = 0;
  unsigned long long value = 0;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      value = value * 10 + static_cast<unsigned>(c - L'0');
      // More than nine digits in one part are refused, so the value stays below 10^9 and fits an
      // unsigned when cast.
      if (++digits > 9) return std::nullopt;
    } else if (c == L'.' && digits > 0 && part < 3) {
      out[part++] = static_cast<unsigned>(value);
      value = 0;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || part != 3) return std::nullopt;
  out[3] = static_cast<unsigned>(value);
  return out;
}

std::optional<RuntimeVersion> runtime_folder_version(std::wstring_view folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
    folder.remove_suffix(1);
  }
  const auto slash = folder.find_last_of(L"\\/");
  return parse_runtime_version(slash == std::wstring_view::npos ? folder : folder.substr(slash + 1));
}

std::wstring runtime_dll_path(std::wstring_view folder) {
  std::wstring out(folder);
  while (!out.empty() && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
  return out + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::array<std::wstring, 2> registered_runtime_folders() {
  // find relies on this order: index 0 is the current user, index 1 the machine.
  return {registry_text(HKEY_CURRENT_USER), registry_text(HKEY_LOCAL_MACHINE)};
}

std::unique_ptr<WebView2Runtime> WebView2Runtime::from_loader(const std::wstring& path,
                                                              std::string& why) {
  HMODULE module = load_dll(path, why);
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<webview2::CreateEnvironmentWithOptions>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr) {
    why = to_utf8(path) + " has no CreateCoreWebView2EnvironmentWithOptions";
    // The library is released when the export is missing, so a failed candidate leaves nothing
    // loaded.
    FreeLibrary(module);
    return nullptr;
  }
  std::unique_ptr<WebView2Runtime> out(new WebView2Runtime(module, path));
  out->loader_create_ = create;
  return out;
}

std::unique_ptr<WebView2Runtime> WebView2Runtime::from_folder(std::wstring_view folder,
                                                              std::string& why) {
  if (folder.empty()) {
    why = "none registered";
    return nullptr;
  }
  const auto version = runtime_folder_version(folder);
  if (!version) {
    why = "the folder " + to_utf8(folder) + " names no runtime version";
    return nullptr;
  }
  // std::array compares lexicographically: {86,0,615,9} is older than {86,0,616,0}, and {87,0,0,0}
  // is newer.
  if (*version < kMinimumRuntimeVersion) {
    why = "version " + version_text(*version) + " is older than " +
          version_text(kMinimumRuntimeVersion);
    return nullptr;
  }
  const std::wstring path = runtime_dll_path(folder);
  HMODULE module = load_dll(path, why);
  if (module == nullptr) return nullptr;
  auto create = reinterpret_cast<webview2::CreateWebViewEnvironmentWithOptionsInternal>(
      reinterpret_cast<void*>(
          GetProcAddress(module, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (create == nullptr) {
    why = to_utf8(path) + " has no CreateWebViewEnvironmentWithOptionsInternal";
    FreeLibrary(module);
    return nullptr;
  }
  std::unique_ptr<WebView2Runtime> out(new WebView2Runtime(module, path));
  out->runtime_create_ = create;
  return out;
}

std::unique_ptr<WebView2Runtime> WebView2Runtime::find() {
  // The buffer starts at MAX_PATH. A result equal to its size means the name was cut, so the
  // buffer doubles and the call repeats. A result of 0 means failure, and the loader step is then
  // skipped with its default reason.
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    if (n == 0) {
      program.clear();
      break;
    }
    if (n < program.size()) {
      program.resize(n);
      break;
    }
    program.resize(program.size() * 2);
  }
  std::string why_loader = "the program's own folder is unknown";
  if (!program.empty()) {
    const auto beside = std::filesystem::path(program).parent_path() / L"WebView2Loader.dll";
    // The first runtime that loads is returned, and later candidates are not tried.
    if (auto runtime = from_loader(beside.wstring(), why_loader)) return runtime;
  }
  const auto folders = registered_runtime_folders();
  std::string why_user, why_machine;
  if (auto runtime = from_folder(folders[0], why_user)) return runtime;
  if (auto runtime = from_folder(folders[1], why_machine)) return runtime;
  // Each reason stays at its last value; a step that was never tried keeps its initial text.
  throw std::runtime_error(std::string(kRuntimeMissing) + " (version " +
                           version_text(kMinimumRuntimeVersion) + " or newer is needed): loader: " +
                           why_loader + "; per-user runtime: " + why_user +
                           "; per-machine runtime: " + why_machine);
}

WebView2Runtime::~WebView2Runtime() {
  // Objects of the runtime may still be alive somewhere; it tells whether it can go.
  auto can_unload = reinterpret_cast<webview2::DllCanUnloadNowFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  // The library is freed only when DllCanUnloadNow exists and returns S_OK; otherwise it stays
  // loaded for the rest of the process.
  if (can_unload != nullptr && can_unload() == S_OK) FreeLibrary(module_);
}

HRESULT WebView2Runtime::create_environment(
    const wchar_t* user_data_folder, webview2::ICoreWebView2EnvironmentOptions* options,
    webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  // The loader's export takes a browser folder first; null is passed for it.
  if (loader_create_ != nullptr) {
    return loader_create_(nullptr, user_data_folder, options, handler);
  }
  // TRUE and 0: the installed runtime, as every loader since 2020 asks for it.
  return runtime_create_(TRUE, 0, user_data_folder, options, handler);
}

}  // namespace lark::platform::windows
