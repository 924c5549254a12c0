// The WebView2 host under Wine, without a runtime: the options object the runtime reads, the path
// of an own-origin request, the host script's guard, the runtime versions, and the registry values
// that name no usable runtime.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "config/own_origin.hpp"
#include "platform/asset_provider.hpp"
#include "platform/web_view.hpp"
#include "platform/windows/start_failure_box.hpp"
#include "platform/windows/webview2_host.hpp"
#include "platform/windows/webview2_loader.hpp"

using namespace lark::platform;
using namespace lark::platform::windows;
using namespace lark::platform::webview2;

namespace {

// The browser arguments that the options object has to return unchanged.
constexpr char kArguments[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-gpu "
    "--disable-gpu-compositing";

// Calls a single string getter through a member-function pointer; a null result is shown as
// "(null)" so it cannot pass for an empty string, and the caller owns the returned text and frees
// it with CoTaskMemFree.
std::wstring read_text(HRESULT (ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*),
                       ICoreWebView2EnvironmentOptions* options) {
  LPWSTR text = nullptr;
  EXPECT_EQ((options->*getter)(&text), S_OK);
  std::wstring out = text ? text : L"(null)";
  CoTaskMemFree(text);
  return out;
}

// The per-user client-state key under which the tests register a runtime folder.
const wchar_t kClientState[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

void register_runtime_folder(const std::wstring& folder) {
  HKEY key = nullptr;
  // KEY_WOW64_32KEY writes into the 32-bit registry view.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kClientState, 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The byte count includes the terminating null character.
  RegSetValueExW(key, L"EBWebView", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

}  // namespace

TEST(EnvironmentOptions, AnswersTheArgumentsAndOnlyItsOwnInterface) {
  // Pins the literal's length, so the 102-character copies below hold exactly the text without its
  // terminator.
  ASSERT_EQ(std::string(kArguments).size(), 102u);
  auto options = make_environment_options(std::wstring(kArguments, kArguments + 102));
  EXPECT_EQ(read_text(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments,
                      options.get()),
            std::wstring(kArguments, kArguments + 102));
  // Language has to come back as an empty string, not as a null pointer.
  EXPECT_EQ(read_text(&ICoreWebView2EnvironmentOptions::get_Language, options.get()), L"");
  EXPECT_EQ(read_text(&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
                      options.get()),
            L"86.0.616.0");
  // Starts at TRUE so the check only passes when the getter actually writes FALSE.
  BOOL sso = TRUE;
  EXPECT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso), S_OK);
  EXPECT_FALSE(sso);

  void* out = nullptr;
  // Asking for its own interface returns the same pointer with a reference added, which is
  // released right away; IUnknown is answered the same way.
  EXPECT_EQ(options->QueryInterface(ICoreWebView2EnvironmentOptions::kIid, &out), S_OK);
  EXPECT_EQ(out, options.get());
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(options->QueryInterface(IID_IUnknown, &out), S_OK);
  static_cast<IUnknown*>(out)->Release();
  // Newer option interfaces, and anything else, are refused.
  const GUID options2 = {0xff85c98a, 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9, 0xe2}};
  const GUID options4 = {0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
  for (const GUID& other : {options2, options4, ICoreWebView2Environment::kIid}) {
    // `out` is made non-null first, so the check proves that a refused query also clears the out
    // pointer.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(options->QueryInterface(other, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
}

// Query and fragment are dropped and an empty path becomes "/"; a longer host, a port, user info,
// https or another scheme, and the empty string all give no path.
TEST(OwnOriginPath, OwnAddressesOnly) {
  const struct {
    std::string url;
    std::optional<std::string> path;
  } cases[] = {
      {"http://larkspiral.localhost/index.html", "/index.html"},
      {"http://larkspiral.localhost/", "/"},
      {"http://larkspiral.localhost", "/"},
      {"http://larkspiral.localhost/assets/a.js?v=1#top", "/assets/a.js"},
      {"http://larkspiral.localhost?x", "/"},
      {"http://larkspiral.localhost/history", "/history"},
      {"http://larkspiral.localhost.evil.test/index.html", std::nullopt},
      {"http://larkspiral.localhost:8080/index.html", std::nullopt},
      {"http://larkspiral.localhost@evil.test/", std::nullopt},
      {"https://larkspiral.localhost/index.html", std::nullopt},
      {"larkspiral://localhost/index.html", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(own_origin_path(c.url), c.path) << c.url;
  EXPECT_EQ(lark::config::kStartUrl, "http://larkspiral.localhost/index.html");
}

TEST(AssetAnswer, HeaderLinesAndTheMissingFile) {
  AssetResponse page{200, "<html>", "text/html; charset=utf-8",
                     {{"Access-Control-Allow-Origin", "http://larkspiral.localhost"},
                      {"Content-Security-Policy", "default-src 'self'"}}};
  // Content-Type comes first, then the extra headers in their given order, joined by CRLF with no
  // trailing separator.
  EXPECT_EQ(http_header_lines(page),
            "Content-Type: text/html; charset=utf-8\r\n"
            "Access-Control-Allow-Origin: http://larkspiral.localhost\r\n"
            "Content-Security-Policy: default-src 'self'");
  // With no asset provider the answer is a 404 that carries only a plain-text content type.
  const AssetResponse missing = answer_asset_request(nullptr, "/index.html");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(http_header_lines(missing), "Content-Type: text/plain; charset=utf-8");
}

TEST(HostScript, OnlyTheOwnTopPageGetsTheKey) {
  // The quote in the key shows that the key is escaped inside the script's string literal.
  const std::string script = host_user_script("k\"ey");
  EXPECT_NE(script.find("if(window.top!==window||location.origin!==\"http://larkspiral.localhost\")"
                        "return;"),
            std::string::npos);
  // The guard's return comes before the marker, so a framed page or a foreign origin leaves before
  // anything is set.
  EXPECT_LT(script.find("return;"), script.find("__LARK_INSIDE_HOST__"));
  EXPECT_NE(script.find("key:\"k\\\"ey\""), std::string::npos);
  EXPECT_NE(script.find("window.chrome.webview"), std::string::npos);
}

// Exactly four dot-separated decimal numbers are accepted; fewer or more parts, an empty part,
// surrounding characters, and a number too large to hold are all refused.
TEST(RuntimeVersion, ReadsFourNumbers) {
  const struct {
    std::wstring text;
    std::optional<RuntimeVersion> version;
  } cases[] = {
      {L"86.0.616.0", RuntimeVersion{86, 0, 616, 0}},
      {L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}},
      {L"86.0.616", std::nullopt},
      {L"86.0.616.0.1", std::nullopt},
      {L"86..616.0", std::nullopt},
      {L"86.0.616.0 ", std::nullopt},
      {L"v86.0.616.0", std::nullopt},
      {L"", std::nullopt},
      {L"99999999999.0.0.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_runtime_version(c.text), c.version);
  // The version is read from the folder's last name, with the trailing backslash ignored.
  EXPECT_EQ(runtime_folder_version(L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\"
                                   L"Application\\120.0.2210.91\\"),
            (RuntimeVersion{120, 0, 2210, 91}));
  EXPECT_EQ(runtime_dll_path(L"C:\\r\\86.0.616.0\\"),
            L"C:\\r\\86.0.616.0\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  EXPECT_LT((RuntimeVersion{86, 0, 615, 99}), kMinimumRuntimeVersion);
}

// Each registered value that names no usable runtime counts as none: a clear error, no crash.
TEST(RuntimeSearch, UnusableRegistrationsCountAsNone) {
  // Builds a runtime folder whose DLL file holds plain text and a folder whose version is too old;
  // the other cases name folders that do not exist.
  const auto root = std::filesystem::temp_directory_path() / L"lark-runtime-test";
  std::filesystem::remove_all(root);
  const auto garbage = root / L"120.0.2210.91";
  std::filesystem::create_directories(garbage / L"EBWebView" / L"x64");
  std::ofstream(garbage / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll") << "not a DLL";
  const auto old = root / L"85.0.564.68";
  std::filesystem::create_directories(old / L"EBWebView" / L"x64");

  const struct {
    std::wstring folder;
    const char* reason;
  } cases[] = {
      {L"", "per-user runtime: none registered"},
      {(root / L"121.0.0.0").wstring(), "EmbeddedBrowserWebView.dll"},
      {old.wstring(), "version 85.0.564.68 is older than 86.0.616.0"},
      {garbage.wstring(), "cannot load"},
      {(root / L"not-a-version").wstring(), "names no runtime version"},
  };
  // Each case overwrites the same registry value, so it is the first registered folder; find()
  // must throw an error that begins with kRuntimeMissing and contains the case's reason.
  for (const auto& c : cases) {
    register_runtime_folder(c.folder);
    EXPECT_EQ(registered_runtime_folders()[0], c.folder);
    try {
      auto runtime = WebView2Runtime::find();
      ADD_FAILURE() << "a runtime was found at " << std::string(runtime->dll_path().begin(),
                                                                runtime->dll_path().end());
    } catch (const std::runtime_error& e) {
      const std::string text = e.what();
      // rfind at position 0 returns 0 only when the text starts with the prefix.
      EXPECT_EQ(text.rfind(std::string(kRuntimeMissing), 0), 0u) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  std::filesystem::remove_all(root);
}

// The runtime-missing message gets the install wording and the download address; another start
// failure does not get the install wording.
TEST(StartFailureBox, SaysWhatToInstall) {
  const std::wstring missing =
      start_failure_text(std::string(kRuntimeMissing) + " (version 86.0.616.0 or newer)");
  EXPECT_NE(missing.find(L"Microsoft Edge WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(missing.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"),
            std::wstring::npos);
  EXPECT_EQ(start_failure_text("the web view could not start: x").find(L"WebView2 Runtime (Evergreen)"),
            std::wstring::npos);
}
