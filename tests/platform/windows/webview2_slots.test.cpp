// Every method of our WebView2 declarations, called on an object whose table records the slot the
// call lands on, against the slot numbers of the published layout; and every interface id.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/windows/webview2.hpp"

using namespace lark::platform::webview2;

namespace {

// Slot of the last recorded call, reset to -1 before each check so that a call landing nowhere in
// the table shows as -1.
int g_slot = -1;

// One function per slot: it reads none of the call's arguments, records N, and returns S_OK so
// that HRESULT callers see success.
template <int N>
HRESULT STDMETHODCALLTYPE record_slot(void*) {
  g_slot = N;
  return S_OK;
}

// Expands 0..N-1 into an array whose entry i points at record_slot<i>, so an entry's index equals
// its slot number.
template <int... N>
constexpr std::array<void*, sizeof...(N)> recording_table(std::integer_sequence<int, N...>) {
  return {reinterpret_cast<void*>(&record_slot<N>)...};
}

// 64 entries reach past the highest slot checked below, 60.
const auto kTable = recording_table(std::make_integer_sequence<int, 64>{});

// An object whose first word points at the recording table, as a COM object's does at its own.
struct Recorder {
  // The only member, so the table pointer sits at offset zero, where a method call looks for the
  // object's function table.
  const void* const* table = kTable.data();
};

// One static Recorder per interface type, reinterpreted as that interface; a virtual call reads
// the first word as the table and jumps to the entry for the method's slot.
template <class Interface>
Interface* recorder() {
  static Recorder object;
  return reinterpret_cast<Interface*>(&object);
}

// Prints the id as lowercase 8-4-4-4-12 hex digits without braces; the first two bytes of Data4
// form the fourth group, and the 36 characters plus the terminator fit in 40.
std::string guid_text(const GUID& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace

// Resets the slot, makes the call and discards its result, then compares; #call puts the call's
// text into the failure message, and do/while(0) lets the macro stand as one statement.
#define EXPECT_SLOT(call, slot)         \
  do {                                  \
    g_slot = -1;                        \
    (void)(call);                       \
    EXPECT_EQ(g_slot, slot) << #call;   \
  } while (0)

// Each declared kIid is compared by its text form, so a single wrong byte shows up in the failure
// message.
TEST(WebView2Declarations, InterfaceIds) {
  const std::pair<GUID, const char*> ids[] = {
      {ICoreWebView2Environment::kIid, "b96d755e-0319-4e92-a296-23436f46a1fc"},
      {ICoreWebView2Controller::kIid, "4d00c0d1-9434-4eb6-8078-8697a560334f"},
      {ICoreWebView2::kIid, "76eceacb-0462-4d94-ac83-423a6793775e"},
      {ICoreWebView2Settings::kIid, "e562e4f0-d7fa-43ac-8d71-c05150499f00"},
      {ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid,
       "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d"},
      {ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid,
       "6c4819f3-c9b7-4260-8127-c9f5bde7f68c"},
      {ICoreWebView2WebMessageReceivedEventHandler::kIid, "57213f19-00e6-49fa-8e07-898ea01ecbd2"},
      {ICoreWebView2WebMessageReceivedEventArgs::kIid, "0f99a40c-e962-4207-9e92-e3d542eff849"},
      {ICoreWebView2WebResourceRequestedEventHandler::kIid,
       "ab00b74c-15f1-4646-80e8-e76341d25d71"},
      {ICoreWebView2WebResourceRequestedEventArgs::kIid, "453e667f-12c7-49d4-be6d-ddbe7956f57a"},
      {ICoreWebView2WebResourceRequest::kIid, "97055cd4-512c-4264-8b5f-e3f446cea6a5"},
      {ICoreWebView2WebResourceResponse::kIid, "aafcc94f-fa27-48fd-97df-830ef75aaec9"},
      {ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::kIid,
       "b99369f3-9b11-47b5-bc6f-8e7895fcea17"},
      {ICoreWebView2ExecuteScriptCompletedHandler::kIid, "49511172-cc67-4bca-9923-137112f4c4cc"},
      {ICoreWebView2NavigationCompletedEventHandler::kIid, "d33a35bf-1c49-4f98-93ab-006e0533fe1c"},
      {ICoreWebView2NavigationCompletedEventArgs::kIid, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1"},
      {ICoreWebView2EnvironmentOptions::kIid, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5"},
  };
  for (const auto& [id, text] : ids) EXPECT_EQ(guid_text(id), text);
}

// The first three slots belong to IUnknown on every interface.
TEST(WebView2Declarations, UnknownSlots) {
  auto* object = recorder<ICoreWebView2>();
  EXPECT_SLOT(object->QueryInterface(IID_IUnknown, nullptr), 0);
  EXPECT_SLOT(object->AddRef(), 1);
  EXPECT_SLOT(object->Release(), 2);
}

// The environment's own methods start at slot 3, right after IUnknown.
TEST(WebView2Declarations, EnvironmentAndHandlers) {
  auto* env = recorder<ICoreWebView2Environment>();
  EXPECT_SLOT(env->CreateCoreWebView2Controller(nullptr, nullptr), 3);
  EXPECT_SLOT(env->CreateWebResourceResponse(nullptr, 200, nullptr, nullptr, nullptr), 4);
  EXPECT_SLOT(env->get_BrowserVersionString(nullptr), 5);
  // Declared here without parameters; only the method's position in the table is checked.
  EXPECT_SLOT(env->add_NewBrowserVersionAvailable(), 6);
  EXPECT_SLOT(env->remove_NewBrowserVersionAvailable(), 7);

  // Each handler interface declares only Invoke, so it has to land on slot 3.
  EXPECT_SLOT(recorder<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>()->Invoke(
                  S_OK, nullptr), 3);
  EXPECT_SLOT(recorder<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>()->Invoke(
                  S_OK, nullptr), 3);
  EXPECT_SLOT(recorder<ICoreWebView2WebMessageReceivedEventHandler>()->Invoke(nullptr, nullptr), 3);
  EXPECT_SLOT(recorder<ICoreWebView2WebResourceRequestedEventHandler>()->Invoke(nullptr, nullptr),
              3);
  EXPECT_SLOT(recorder<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>()->Invoke(
                  S_OK, nullptr), 3);
  EXPECT_SLOT(recorder<ICoreWebView2ExecuteScriptCompletedHandler>()->Invoke(S_OK, nullptr), 3);
  EXPECT_SLOT(recorder<ICoreWebView2NavigationCompletedEventHandler>()->Invoke(nullptr, nullptr),
              3);

  // Options getters and putters alternate in pairs from slot 3 to slot 10.
  auto* options = recorder<ICoreWebView2EnvironmentOptions>();
  EXPECT_SLOT(options->get_AdditionalBrowserArguments(nullptr), 3);
  EXPECT_SLOT(options->put_AdditionalBrowserArguments(nullptr), 4);
  EXPECT_SLOT(options->get_Language(nullptr), 5);
  EXPECT_SLOT(options->put_Language(nullptr), 6);
  EXPECT_SLOT(options->get_TargetCompatibleBrowserVersion(nullptr), 7);
  EXPECT_SLOT(options->put_TargetCompatibleBrowserVersion(nullptr), 8);
  EXPECT_SLOT(options->get_AllowSingleSignOnUsingOSPrimaryAccount(nullptr), 9);
  EXPECT_SLOT(options->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE), 10);
}

// Controller methods fill slots 3 to 25; a missing, extra or reordered declaration shifts every
// later slot, and the checks from that point on fail.
TEST(WebView2Declarations, Controller) {
  auto* c = recorder<ICoreWebView2Controller>();
  EXPECT_SLOT(c->get_IsVisible(nullptr), 3);
  EXPECT_SLOT(c->put_IsVisible(TRUE), 4);
  EXPECT_SLOT(c->get_Bounds(nullptr), 5);
  EXPECT_SLOT(c->put_Bounds(RECT{0, 0, 10, 10}), 6);
  EXPECT_SLOT(c->get_ZoomFactor(), 7);
  EXPECT_SLOT(c->put_ZoomFactor(), 8);
  EXPECT_SLOT(c->add_ZoomFactorChanged(), 9);
  EXPECT_SLOT(c->remove_ZoomFactorChanged(), 10);
  EXPECT_SLOT(c->SetBoundsAndZoomFactor(), 11);
  // Any argument works here, because the recording function ignores it.
  EXPECT_SLOT(c->MoveFocus(kFocusProgrammatic), 12);
  EXPECT_SLOT(c->add_MoveFocusRequested(), 13);
  EXPECT_SLOT(c->remove_MoveFocusRequested(), 14);
  EXPECT_SLOT(c->add_GotFocus(), 15);
  EXPECT_SLOT(c->remove_GotFocus(), 16);
  EXPECT_SLOT(c->add_LostFocus(), 17);
  EXPECT_SLOT(c->remove_LostFocus(), 18);
  EXPECT_SLOT(c->add_AcceleratorKeyPressed(), 19);
  EXPECT_SLOT(c->remove_AcceleratorKeyPressed(), 20);
  EXPECT_SLOT(c->get_ParentWindow(nullptr), 21);
  EXPECT_SLOT(c->put_ParentWindow(nullptr), 22);
  EXPECT_SLOT(c->NotifyParentWindowPositionChanged(), 23);
  EXPECT_SLOT(c->Close(), 24);
  EXPECT_SLOT(c->get_CoreWebView2(nullptr), 25);
}

// The web view's methods fill slots 3 to 60, the widest range checked, which is why the table has
// 64 entries.
TEST(WebView2Declarations, WebView) {
  auto* v = recorder<ICoreWebView2>();
  // Zero-initialised; add_ methods take it by pointer and remove_ methods by value, and neither
  // touches it here.
  EventRegistrationToken token{};
  EXPECT_SLOT(v->get_Settings(nullptr), 3);
  EXPECT_SLOT(v->get_Source(nullptr), 4);
  EXPECT_SLOT(v->Navigate(L""), 5);
  EXPECT_SLOT(v->NavigateToString(), 6);
  EXPECT_SLOT(v->add_NavigationStarting(), 7);
  EXPECT_SLOT(v->remove_NavigationStarting(), 8);
  EXPECT_SLOT(v->add_ContentLoading(), 9);
  EXPECT_SLOT(v->remove_ContentLoading(), 10);
  EXPECT_SLOT(v->add_SourceChanged(), 11);
  EXPECT_SLOT(v->remove_SourceChanged(), 12);
  EXPECT_SLOT(v->add_HistoryChanged(), 13);
  EXPECT_SLOT(v->remove_HistoryChanged(), 14);
  // Navigation-completed registration comes at 15 and 16, between the history and frame-navigation
  // pairs.
  EXPECT_SLOT(v->add_NavigationCompleted(nullptr, &token), 15);
  EXPECT_SLOT(v->remove_NavigationCompleted(token), 16);
  EXPECT_SLOT(v->add_FrameNavigationStarting(), 17);
  EXPECT_SLOT(v->remove_FrameNavigationStarting(), 18);
  EXPECT_SLOT(v->add_FrameNavigationCompleted(), 19);
  EXPECT_SLOT(v->remove_FrameNavigationCompleted(), 20);
  EXPECT_SLOT(v->add_ScriptDialogOpening(), 21);
  EXPECT_SLOT(v->remove_ScriptDialogOpening(), 22);
  EXPECT_SLOT(v->add_PermissionRequested(), 23);
  EXPECT_SLOT(v->remove_PermissionRequested(), 24);
  EXPECT_SLOT(v->add_ProcessFailed(), 25);
  EXPECT_SLOT(v->remove_ProcessFailed(), 26);
  // Script insertion and execution take slots 27 to 29.
  EXPECT_SLOT(v->AddScriptToExecuteOnDocumentCreated(L"", nullptr), 27);
  EXPECT_SLOT(v->RemoveScriptToExecuteOnDocumentCreated(), 28);
  EXPECT_SLOT(v->ExecuteScript(L"", nullptr), 29);
  EXPECT_SLOT(v->CapturePreview(), 30);
  EXPECT_SLOT(v->Reload(), 31);
  EXPECT_SLOT(v->PostWebMessageAsJson(), 32);
  EXPECT_SLOT(v->PostWebMessageAsString(), 33);
  // Web-message registration sits at 34 and 35, right after the two post methods.
  EXPECT_SLOT(v->add_WebMessageReceived(nullptr, &token), 34);
  EXPECT_SLOT(v->remove_WebMessageReceived(token), 35);
  EXPECT_SLOT(v->CallDevToolsProtocolMethod(), 36);
  EXPECT_SLOT(v->get_BrowserProcessId(nullptr), 37);
  EXPECT_SLOT(v->get_CanGoBack(), 38);
  EXPECT_SLOT(v->get_CanGoForward(), 39);
  EXPECT_SLOT(v->GoBack(), 40);
  EXPECT_SLOT(v->GoForward(), 41);
  EXPECT_SLOT(v->GetDevToolsProtocolEventReceiver(), 42);
  EXPECT_SLOT(v->Stop(), 43);
  EXPECT_SLOT(v->add_NewWindowRequested(), 44);
  EXPECT_SLOT(v->remove_NewWindowRequested(), 45);
  EXPECT_SLOT(v->add_DocumentTitleChanged(), 46);
  EXPECT_SLOT(v->remove_DocumentTitleChanged(), 47);
  EXPECT_SLOT(v->get_DocumentTitle(), 48);
  EXPECT_SLOT(v->AddHostObjectToScript(), 49);
  EXPECT_SLOT(v->RemoveHostObjectFromScript(), 50);
  EXPECT_SLOT(v->OpenDevToolsWindow(), 51);
  EXPECT_SLOT(v->add_ContainsFullScreenElementChanged(), 52);
  EXPECT_SLOT(v->remove_ContainsFullScreenElementChanged(), 53);
  EXPECT_SLOT(v->get_ContainsFullScreenElement(), 54);
  // Resource-request registration is at 55 and 56, followed directly by the two filter methods.
  EXPECT_SLOT(v->add_WebResourceRequested(nullptr, &token), 55);
  EXPECT_SLOT(v->remove_WebResourceRequested(token), 56);
  EXPECT_SLOT(v->AddWebResourceRequestedFilter(L"", 0), 57);
  EXPECT_SLOT(v->RemoveWebResourceRequestedFilter(L"", 0), 58);
  // The window-close pair is the last checked, at 59 and 60.
  EXPECT_SLOT(v->add_WindowCloseRequested(), 59);
  EXPECT_SLOT(v->remove_WindowCloseRequested(), 60);
}

// Settings getters and putters alternate in pairs from slot 3 to slot 20.
TEST(WebView2Declarations, SettingsAndEventObjects) {
  auto* s = recorder<ICoreWebView2Settings>();
  EXPECT_SLOT(s->get_IsScriptEnabled(nullptr), 3);
  EXPECT_SLOT(s->put_IsScriptEnabled(TRUE), 4);
  EXPECT_SLOT(s->get_IsWebMessageEnabled(nullptr), 5);
  EXPECT_SLOT(s->put_IsWebMessageEnabled(TRUE), 6);
  EXPECT_SLOT(s->get_AreDefaultScriptDialogsEnabled(nullptr), 7);
  EXPECT_SLOT(s->put_AreDefaultScriptDialogsEnabled(TRUE), 8);
  EXPECT_SLOT(s->get_IsStatusBarEnabled(nullptr), 9);
  EXPECT_SLOT(s->put_IsStatusBarEnabled(FALSE), 10);
  EXPECT_SLOT(s->get_AreDevToolsEnabled(nullptr), 11);
  EXPECT_SLOT(s->put_AreDevToolsEnabled(FALSE), 12);
  EXPECT_SLOT(s->get_AreDefaultContextMenusEnabled(nullptr), 13);
  EXPECT_SLOT(s->put_AreDefaultContextMenusEnabled(FALSE), 14);
  EXPECT_SLOT(s->get_AreHostObjectsAllowed(nullptr), 15);
  EXPECT_SLOT(s->put_AreHostObjectsAllowed(FALSE), 16);
  EXPECT_SLOT(s->get_IsZoomControlEnabled(nullptr), 17);
  EXPECT_SLOT(s->put_IsZoomControlEnabled(FALSE), 18);
  EXPECT_SLOT(s->get_IsBuiltInErrorPageEnabled(nullptr), 19);
  EXPECT_SLOT(s->put_IsBuiltInErrorPageEnabled(TRUE), 20);

  // Web-message event arguments use three slots, from 3 to 5.
  auto* message = recorder<ICoreWebView2WebMessageReceivedEventArgs>();
  EXPECT_SLOT(message->get_Source(nullptr), 3);
  EXPECT_SLOT(message->get_WebMessageAsJson(nullptr), 4);
  EXPECT_SLOT(message->TryGetWebMessageAsString(nullptr), 5);

  // Resource-request event arguments: request, response getter and putter, deferral and context,
  // from 3 to 7.
  auto* requested = recorder<ICoreWebView2WebResourceRequestedEventArgs>();
  EXPECT_SLOT(requested->get_Request(nullptr), 3);
  EXPECT_SLOT(requested->get_Response(nullptr), 4);
  EXPECT_SLOT(requested->put_Response(nullptr), 5);
  EXPECT_SLOT(requested->GetDeferral(), 6);
  EXPECT_SLOT(requested->get_ResourceContext(nullptr), 7);

  // Request getters and putters alternate from 3 to 8, with the headers getter at 9.
  auto* request = recorder<ICoreWebView2WebResourceRequest>();
  EXPECT_SLOT(request->get_Uri(nullptr), 3);
  EXPECT_SLOT(request->put_Uri(nullptr), 4);
  EXPECT_SLOT(request->get_Method(nullptr), 5);
  EXPECT_SLOT(request->put_Method(nullptr), 6);
  EXPECT_SLOT(request->get_Content(nullptr), 7);
  EXPECT_SLOT(request->put_Content(nullptr), 8);
  EXPECT_SLOT(request->get_Headers(), 9);

  // Navigation-completed arguments fill slots 3 to 5.
  auto* navigation = recorder<ICoreWebView2NavigationCompletedEventArgs>();
  EXPECT_SLOT(navigation->get_IsSuccess(nullptr), 3);
  EXPECT_SLOT(navigation->get_WebErrorStatus(nullptr), 4);
  EXPECT_SLOT(navigation->get_NavigationId(nullptr), 5);
}
