/*
 * Declares by hand the WebView2 COM interfaces the program uses: the completion and event handlers
 * it implements, the runtime objects it calls, and the exports that create an environment. A call
 * goes through a method's fixed slot in the interface's function table. The trailing numbers give
 * that slot, counting from 3 because IUnknown's QueryInterface, AddRef and Release fill slots 0 to
 * 2. Adding, dropping or reordering any entry shifts every later slot and calls a different
 * runtime method. Each interface also carries its identifier as kIid.
 */
#pragma once
// The WebView2 interfaces the program calls or implements, declared here from their published
// binary layout: each derives directly from IUnknown, lists every method in table order up to the
// last one the program uses, and has no virtual destructor (it would add table entries). Methods
// the program never calls hold their place without parameters; they must not be called.
#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

namespace lark::platform::webview2 {

// An add_ method fills this in; the value is handed back by value to the matching remove_ to undo
// that one registration.
struct EventRegistrationToken {
  std::int64_t value;
};

// Controller::MoveFocus.
enum MoveFocusReason : int { kFocusProgrammatic = 0, kFocusNext = 1, kFocusPrevious = 2 };
// ICoreWebView2::AddWebResourceRequestedFilter: every kind of resource.
inline constexpr int kAllResourceContexts = 0;

// Declared ahead so that handlers and runtime objects can name one another in their signatures
// before they are defined.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2WebResourceResponse;
struct ICoreWebView2NavigationCompletedEventArgs;

// Declares one pure virtual method that returns HRESULT and uses the COM calling convention. Given
// no parameters, it makes a placeholder that only keeps its slot.
#define LARK_WV2_METHOD(name, ...) virtual HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) = 0

// --- handlers the program implements (one Invoke each) -------------------------------------------

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // The identifier QueryInterface is asked for; it must equal the published one exactly, or
  // lookups of this interface fail.
  static constexpr GUID kIid = {
      0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // Called when environment creation ends, with the outcome and, on success, the environment.
  LARK_WV2_METHOD(Invoke, HRESULT result, ICoreWebView2Environment* environment);  // 3
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // Called when controller creation ends, with the outcome and, on success, the controller.
  LARK_WV2_METHOD(Invoke, HRESULT result, ICoreWebView2Controller* controller);  // 3
};

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  // Called for each message a page posts; the text and sender's address are read from args.
  LARK_WV2_METHOD(Invoke, ICoreWebView2* sender,
                  ICoreWebView2WebMessageReceivedEventArgs* args);  // 3
};

struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  // Called for each request that matches a filter added with AddWebResourceRequestedFilter; a
  // response put on args answers it.
  LARK_WV2_METHOD(Invoke, ICoreWebView2* sender,
                  ICoreWebView2WebResourceRequestedEventArgs* args);  // 3
};

struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  // Reports whether the script was registered, together with its id.
  LARK_WV2_METHOD(Invoke, HRESULT result, LPCWSTR script_id);  // 3
};

struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
  static constexpr GUID kIid = {
      0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
  // Receives the outcome of ExecuteScript and its result as JSON text.
  LARK_WV2_METHOD(Invoke, HRESULT result, LPCWSTR result_json);  // 3
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr GUID kIid = {
      0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
  // Called with the sender and the details of a finished navigation.
  LARK_WV2_METHOD(Invoke, ICoreWebView2* sender,
                  ICoreWebView2NavigationCompletedEventArgs* args);  // 3
};

// The environment's options, implemented by the program.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  static constexpr GUID kIid = {
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // Strings read through the get_ methods are returned as LPWSTR out values, and the put_ methods
  // take them as LPCWSTR.
  LARK_WV2_METHOD(get_AdditionalBrowserArguments, LPWSTR* value);         // 3
  LARK_WV2_METHOD(put_AdditionalBrowserArguments, LPCWSTR value);         // 4
  LARK_WV2_METHOD(get_Language, LPWSTR* value);                           // 5
  LARK_WV2_METHOD(put_Language, LPCWSTR value);                           // 6
  LARK_WV2_METHOD(get_TargetCompatibleBrowserVersion, LPWSTR* value);     // 7
  LARK_WV2_METHOD(put_TargetCompatibleBrowserVersion, LPCWSTR value);     // 8
  LARK_WV2_METHOD(get_AllowSingleSignOnUsingOSPrimaryAccount, BOOL* value);  // 9
  // All eight accessors are declared, because the table of an implemented interface must reach its
  // last slot.
  LARK_WV2_METHOD(put_AllowSingleSignOnUsingOSPrimaryAccount, BOOL value);   // 10
};

// --- objects of the runtime the program calls --------------------------------------------------

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID kIid = {
      0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // Makes the controller inside the given parent window; the result arrives through the handler,
  // not on return.
  LARK_WV2_METHOD(CreateCoreWebView2Controller, HWND parent,
                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);  // 3
  // `headers`: raw header lines joined by CR LF.
  LARK_WV2_METHOD(CreateWebResourceResponse, IStream* content, int status_code,
                  LPCWSTR reason_phrase, LPCWSTR headers,
                  ICoreWebView2WebResourceResponse** response);  // 4
  // Slots 5 to 7 are declared only to complete the table; the last three have no parameters and
  // must not be called.
  LARK_WV2_METHOD(get_BrowserVersionString, LPWSTR* version);    // 5
  LARK_WV2_METHOD(add_NewBrowserVersionAvailable);               // 6
  LARK_WV2_METHOD(remove_NewBrowserVersionAvailable);            // 7
};

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID kIid = {
      0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  LARK_WV2_METHOD(get_IsVisible, BOOL* visible);         // 3
  LARK_WV2_METHOD(put_IsVisible, BOOL visible);          // 4
  LARK_WV2_METHOD(get_Bounds, RECT* bounds);             // 5
  // The rectangle is passed by value, not by pointer.
  LARK_WV2_METHOD(put_Bounds, RECT bounds);              // 6 (by value)
  LARK_WV2_METHOD(get_ZoomFactor);                       // 7
  LARK_WV2_METHOD(put_ZoomFactor);                       // 8
  LARK_WV2_METHOD(add_ZoomFactorChanged);                // 9
  LARK_WV2_METHOD(remove_ZoomFactorChanged);             // 10
  LARK_WV2_METHOD(SetBoundsAndZoomFactor);               // 11
  // Takes the reason as an int-backed enum, with kFocusProgrammatic for focus set by the program.
  LARK_WV2_METHOD(MoveFocus, MoveFocusReason reason);    // 12
  LARK_WV2_METHOD(add_MoveFocusRequested);               // 13
  LARK_WV2_METHOD(remove_MoveFocusRequested);            // 14
  LARK_WV2_METHOD(add_GotFocus);                         // 15
  LARK_WV2_METHOD(remove_GotFocus);                      // 16
  LARK_WV2_METHOD(add_LostFocus);                        // 17
  LARK_WV2_METHOD(remove_LostFocus);                     // 18
  LARK_WV2_METHOD(add_AcceleratorKeyPressed);            // 19
  LARK_WV2_METHOD(remove_AcceleratorKeyPressed);         // 20
  LARK_WV2_METHOD(get_ParentWindow, HWND* parent);       // 21
  LARK_WV2_METHOD(put_ParentWindow, HWND parent);        // 22
  // Takes no parameters; it only tells the view that its parent moved.
  LARK_WV2_METHOD(NotifyParentWindowPositionChanged);    // 23
  LARK_WV2_METHOD(Close);                                // 24
  // The view itself, reached through the controller. This is the table's last declared slot, so no
  // later method of the controller can be used.
  LARK_WV2_METHOD(get_CoreWebView2, ICoreWebView2** web_view);  // 25
};

struct ICoreWebView2 : IUnknown {
  static constexpr GUID kIid = {
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  LARK_WV2_METHOD(get_Settings, ICoreWebView2Settings** settings);  // 3
  // The source comes back as an allocated wide string in the out pointer.
  LARK_WV2_METHOD(get_Source, LPWSTR* uri);                         // 4
  // Takes a full URI as a wide string.
  LARK_WV2_METHOD(Navigate, LPCWSTR uri);                           // 5
  LARK_WV2_METHOD(NavigateToString);                                // 6
  LARK_WV2_METHOD(add_NavigationStarting);                          // 7
  LARK_WV2_METHOD(remove_NavigationStarting);                       // 8
  LARK_WV2_METHOD(add_ContentLoading);                              // 9
  LARK_WV2_METHOD(remove_ContentLoading);                           // 10
  LARK_WV2_METHOD(add_SourceChanged);                               // 11
  LARK_WV2_METHOD(remove_SourceChanged);                            // 12
  LARK_WV2_METHOD(add_HistoryChanged);                              // 13
  LARK_WV2_METHOD(remove_HistoryChanged);                           // 14
  // Pairs with remove_NavigationCompleted through the token it fills in.
  LARK_WV2_METHOD(add_NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler* handler,
                  EventRegistrationToken* token);                   // 15
  LARK_WV2_METHOD(remove_NavigationCompleted, EventRegistrationToken token);  // 16
  LARK_WV2_METHOD(add_FrameNavigationStarting);                     // 17
  LARK_WV2_METHOD(remove_FrameNavigationStarting);                  // 18
  LARK_WV2_METHOD(add_FrameNavigationCompleted);                    // 19
  LARK_WV2_METHOD(remove_FrameNavigationCompleted);                 // 20
  LARK_WV2_METHOD(add_ScriptDialogOpening);                         // 21
  LARK_WV2_METHOD(remove_ScriptDialogOpening);                      // 22
  LARK_WV2_METHOD(add_PermissionRequested);                         // 23
  LARK_WV2_METHOD(remove_PermissionRequested);                      // 24
  LARK_WV2_METHOD(add_ProcessFailed);                               // 25
  LARK_WV2_METHOD(remove_ProcessFailed);                            // 26
  // The script is registered for documents created from then on, and the result arrives through
  // the handler.
  LARK_WV2_METHOD(AddScriptToExecuteOnDocumentCreated, LPCWSTR script,
                  ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler);  // 27
  LARK_WV2_METHOD(RemoveScriptToExecuteOnDocumentCreated);          // 28
  // Runs the script in the current document; the handler receives its result as JSON.
  LARK_WV2_METHOD(ExecuteScript, LPCWSTR script,
                  ICoreWebView2ExecuteScriptCompletedHandler* handler);  // 29
  LARK_WV2_METHOD(CapturePreview);                                  // 30
  LARK_WV2_METHOD(Reload);                                          // 31
  LARK_WV2_METHOD(PostWebMessageAsJson);                            // 32
  LARK_WV2_METHOD(PostWebMessageAsString);                          // 33
  // Registers the handler for messages a page posts and fills in the token that removes it.
  LARK_WV2_METHOD(add_WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler* handler,
                  EventRegistrationToken* token);                   // 34
  LARK_WV2_METHOD(remove_WebMessageReceived, EventRegistrationToken token);  // 35
  LARK_WV2_METHOD(CallDevToolsProtocolMethod);                      // 36
  // Writes the browser process's id into the UINT32 out value.
  LARK_WV2_METHOD(get_BrowserProcessId, UINT32* id);                // 37
  LARK_WV2_METHOD(get_CanGoBack);                                   // 38
  LARK_WV2_METHOD(get_CanGoForward);                                // 39
  LARK_WV2_METHOD(GoBack);                                          // 40
  LARK_WV2_METHOD(GoForward);                                       // 41
  LARK_WV2_METHOD(GetDevToolsProtocolEventReceiver);                // 42
  LARK_WV2_METHOD(Stop);                                            // 43
  LARK_WV2_METHOD(add_NewWindowRequested);                          // 44
  LARK_WV2_METHOD(remove_NewWindowRequested);                       // 45
  LARK_WV2_METHOD(add_DocumentTitleChanged);                        // 46
  LARK_WV2_METHOD(remove_DocumentTitleChanged);                     // 47
  LARK_WV2_METHOD(get_DocumentTitle);                               // 48
  LARK_WV2_METHOD(AddHostObjectToScript);                           // 49
  LARK_WV2_METHOD(RemoveHostObjectFromScript);                      // 50
  LARK_WV2_METHOD(OpenDevToolsWindow);                              // 51
  LARK_WV2_METHOD(add_ContainsFullScreenElementChanged);            // 52
  LARK_WV2_METHOD(remove_ContainsFullScreenElementChanged);         // 53
  LARK_WV2_METHOD(get_ContainsFullScreenElement);                   // 54
  LARK_WV2_METHOD(add_WebResourceRequested,
                  ICoreWebView2WebResourceRequestedEventHandler* handler,
                  EventRegistrationToken* token);                   // 55
  LARK_WV2_METHOD(remove_WebResourceRequested, EventRegistrationToken token);  // 56
  LARK_WV2_METHOD(AddWebResourceRequestedFilter, LPCWSTR uri_pattern, int resource_context);  // 57
  LARK_WV2_METHOD(RemoveWebResourceRequestedFilter, LPCWSTR uri_pattern,
                  int resource_context);                            // 58
  LARK_WV2_METHOD(add_WindowCloseRequested);                        // 59
  // Slot 60 is the last declared; the table stops after the final method listed.
  LARK_WV2_METHOD(remove_WindowCloseRequested);                     // 60
};

// Every put_ takes a BOOL, TRUE or FALSE, and every get_ writes one.
struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID kIid = {
      0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  LARK_WV2_METHOD(get_IsScriptEnabled, BOOL* value);                 // 3
  LARK_WV2_METHOD(put_IsScriptEnabled, BOOL value);                  // 4
  LARK_WV2_METHOD(get_IsWebMessageEnabled, BOOL* value);             // 5
  LARK_WV2_METHOD(put_IsWebMessageEnabled, BOOL value);              // 6
  LARK_WV2_METHOD(get_AreDefaultScriptDialogsEnabled, BOOL* value);  // 7
  LARK_WV2_METHOD(put_AreDefaultScriptDialogsEnabled, BOOL value);   // 8
  LARK_WV2_METHOD(get_IsStatusBarEnabled, BOOL* value);              // 9
  LARK_WV2_METHOD(put_IsStatusBarEnabled, BOOL value);               // 10
  LARK_WV2_METHOD(get_AreDevToolsEnabled, BOOL* value);              // 11
  LARK_WV2_METHOD(put_AreDevToolsEnabled, BOOL value);               // 12
  LARK_WV2_METHOD(get_AreDefaultContextMenusEnabled, BOOL* value);   // 13
  LARK_WV2_METHOD(put_AreDefaultContextMenusEnabled, BOOL value);    // 14
  LARK_WV2_METHOD(get_AreHostObjectsAllowed, BOOL* value);           // 15
  LARK_WV2_METHOD(put_AreHostObjectsAllowed, BOOL value);            // 16
  LARK_WV2_METHOD(get_IsZoomControlEnabled, BOOL* value);            // 17
  LARK_WV2_METHOD(put_IsZoomControlEnabled, BOOL value);             // 18
  LARK_WV2_METHOD(get_IsBuiltInErrorPageEnabled, BOOL* value);       // 19
  LARK_WV2_METHOD(put_IsBuiltInErrorPageEnabled, BOOL value);        // 20
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID kIid = {
      0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // The address of the page that posted the message.
  LARK_WV2_METHOD(get_Source, LPWSTR* uri);                 // 3
  // The message as JSON text; it also serves messages that are not strings.
  LARK_WV2_METHOD(get_WebMessageAsJson, LPWSTR* json);      // 4
  // Fails when the page posted anything but a string.
  LARK_WV2_METHOD(TryGetWebMessageAsString, LPWSTR* text);  // 5
};

struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID kIid = {
      0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  // The request being asked for, as an object with its own URI, method, content and headers.
  LARK_WV2_METHOD(get_Request, ICoreWebView2WebResourceRequest** request);     // 3
  LARK_WV2_METHOD(get_Response, ICoreWebView2WebResourceResponse** response);  // 4
  // The program's answer to the request is set here.
  LARK_WV2_METHOD(put_Response, ICoreWebView2WebResourceResponse* response);   // 5
  // Only a placeholder; its slot keeps get_ResourceContext at 7.
  LARK_WV2_METHOD(GetDeferral);                                                // 6
  LARK_WV2_METHOD(get_ResourceContext, int* context);                          // 7
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID kIid = {
      0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  // The requested URI, returned as an allocated wide string.
  LARK_WV2_METHOD(get_Uri, LPWSTR* uri);        // 3
  LARK_WV2_METHOD(put_Uri, LPCWSTR uri);        // 4
  LARK_WV2_METHOD(get_Method, LPWSTR* method);  // 5
  LARK_WV2_METHOD(put_Method, LPCWSTR method);  // 6
  LARK_WV2_METHOD(get_Content, IStream** content);  // 7
  LARK_WV2_METHOD(put_Content, IStream* content);   // 8
  // The last slot declared; it is a placeholder with no parameters.
  LARK_WV2_METHOD(get_Headers);                     // 9
};

// Handed back to the runtime only; none of its methods are called.
struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID kIid = {
      0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr GUID kIid = {
      0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
  // Writes TRUE when the navigation succeeded.
  LARK_WV2_METHOD(get_IsSuccess, BOOL* success);      // 3
  // Writes the error status as an int.
  LARK_WV2_METHOD(get_WebErrorStatus, int* status);   // 4
  // Writes the id of the navigation that finished.
  LARK_WV2_METHOD(get_NavigationId, UINT64* id);      // 5
};

#undef LARK_WV2_METHOD

// The creation exports: the loader DLL's documented one, and the installed runtime's own.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    LPCWSTR browser_folder, LPCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using CreateWebViewEnvironmentWithOptionsInternal = HRESULT(STDAPICALLTYPE*)(
    BOOL always_true, int runtime_type, LPCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
using DllCanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

}  // namespace lark::platform::webview2
