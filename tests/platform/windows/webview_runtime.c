/* A stand-in for the installed WebView2 runtime's EmbeddedBrowserWebView.dll, for the Windows
 * tests under Wine. Written in C with every interface as an explicit table of function pointers
 * indexed by slot number, independent of the program's own declarations: a slot the program
 * calls in the wrong place lands on the wrong function here and shows in the record.
 *
 * LARK_WEBVIEW_LOG names a file that receives one line per call ("<object>.<method> <details>";
 * texts with \\, \n, \r and \t escaped). A line holding "FAULT" marks something the program did
 * wrong (a handler that answers the wrong interface, a call from another thread, a reference
 * count that went below zero).
 *
 * LARK_WEBVIEW_SCRIPT names a page script, run after the first navigation has loaded the page
 * (the start page requested through the program's resource handler, the document scripts taken,
 * navigation completed). One step a line; blank lines and lines starting with # are skipped:
 *   post <source url> <text>       a page message from that address ($KEY: the invoke key found
 *                                   in the document scripts, 64 hex digits)
 *   post-json <source url> <json>  a message that is not text
 *   request <url>                  a request through the resource handler, answer recorded
 *   await <text>                   wait (up to 15 s) until a script run in the page contains it
 *   wait <ms>
 *   until-file <windows path>      wait (up to 60 s) until the file exists
 *   resize <width> <height>        resize the program's window (outer size)
 *   minimize | restore | hide | show
 *   close                          ask the program's window to close
 *
 * LARK_WEBVIEW_FAIL names one completion that reports a failure (E_FAIL and no object) instead:
 * "environment", "controller" or "add-script".
 */
#define COBJMACROS
#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* The one entry type of every slot table: each method is cast to Fn when stored and cast back to
   its real signature by SLOT when called, so one table can hold methods of any signature. */
typedef void (*Fn)(void);

/* ---- interface identifiers ---------------------------------------------------------------- */

static const GUID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
/* Each identifier is compared with IsEqualGUID, so it must match the program's identifiers byte
   for byte; obj_query finds a kind's own one through kKindIid, and probe_handler and probe_options
   ask the program's objects for them. */
static const GUID kEnvironment = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
static const GUID kController = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
static const GUID kWebView = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
static const GUID kSettings = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
static const GUID kEnvironmentCompleted = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
static const GUID kControllerCompleted = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
static const GUID kMessageHandler = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
static const GUID kMessageArgs = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
static const GUID kResourceHandler = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
static const GUID kResourceArgs = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
static const GUID kRequest = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
static const GUID kResponse = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
static const GUID kAddScriptCompleted = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
static const GUID kExecuteScriptCompleted = {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
static const GUID kNavigationHandler = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
static const GUID kNavigationArgs = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
static const GUID kOptions = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
static const GUID kOptions2 = {0xff85c98a, 0x1ba7, 0x4a6b, {0x90, 0xc8, 0x2b, 0x75, 0x2c, 0x89, 0xe9, 0xe2}};
static const GUID kOptions4 = {0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
static const GUID kRequestHeaders = {0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
static const GUID kResponseHeaders = {0x03c5ff5a, 0x9b45, 0x4a88, {0x88, 0x1c, 0x89, 0xa9, 0xf3, 0x28, 0x61, 0x9c}};
static const GUID kDeferral = {0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}};

/* ---- the record --------------------------------------------------------------------------- */

static HANDLE g_log = INVALID_HANDLE_VALUE;
/* Zero until create_environment stores its thread; while zero, log_line makes no thread check,
   which is why DllMain clears it before its last line. */
static DWORD g_thread;  /* the thread that created the environment: every call must come on it */
/* Set once at process attach and used as the instance of the message window's class. */
static HINSTANCE g_module;

/* The completion the test wants to fail, if any. */
static int failing(const char* which) {
  /* The value must fit in 32 bytes and equal the name exactly; for example "controller" gives n =
     10 and a match, while a longer value makes GetEnvironmentVariableA return the size it needs,
     which is at least 32, so the test fails. */
  char value[32];
  DWORD n = GetEnvironmentVariableA("LARK_WEBVIEW_FAIL", value, sizeof value);
  return n > 0 && n < sizeof value && strcmp(value, which) == 0;
}

/* Opens the record at most once; when LARK_WEBVIEW_LOG is unset, g_log stays invalid and every
   later log_line formats its text but writes nothing. */
static void log_open(void) {
  if (g_log != INVALID_HANDLE_VALUE) return;
  WCHAR path[MAX_PATH];
  if (GetEnvironmentVariableW(L"LARK_WEBVIEW_LOG", path, MAX_PATH) == 0) return;
  /* FILE_APPEND_DATA with OPEN_ALWAYS creates the file or appends to it, and the read and write
     sharing lets the test read the record while this module still holds it. */
  g_log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

static void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  /* A first pass with no buffer measures the text; the 32 spare bytes hold the 19-character
     wrong-thread prefix and the newline. */
  int n = vsnprintf(NULL, 0, format, args);
  va_end(args);
  if (n < 0) return;
  char* text = malloc((size_t)n + 32);
  int at = 0;
  /* A call on any thread but the one that created the environment is marked here, so every
     recorded line from such a call starts with FAULT. */
  if (g_thread != 0 && GetCurrentThreadId() != g_thread) at = sprintf(text, "FAULT wrong-thread ");
  va_start(args, format);
  /* The size n + 1 leaves room for the terminator that vsnprintf writes, which the newline below
     then overwrites, so the written line carries no terminator. */
  vsnprintf(text + at, (size_t)n + 1, format, args);
  va_end(args);
  at += n;
  text[at++] = '\n';
  if (g_log != INVALID_HANDLE_VALUE) {
    DWORD written;
    /* Each line goes out in a single WriteFile of exactly `at` bytes: the optional prefix, the
       text and the newline. */
    WriteFile(g_log, text, (DWORD)at, &written, NULL);
  }
  free(text);
}

/* UTF-8 of a wide text with \\, \n, \r and \t escaped; "(null)" for none. The caller frees it. */
static char* esc(const WCHAR* text) {
  /* Conversion with length -1 counts the terminator, so n is the byte size including it; a failed
     conversion leaves an empty text. */
  if (text == NULL) return _strdup("(null)");
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  char* plain = malloc(n > 0 ? (size_t)n : 1);
  plain[0] = 0;
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, plain, n, NULL, NULL);
  /* Twice the length plus one is enough even when every byte is escaped; for example "a\tb" (3
     bytes) becomes the four bytes a, backslash, t, b. Bytes of non-ASCII characters pass through
     unchanged. */
  char* out = malloc(strlen(plain) * 2 + 1);
  char* o = out;
  for (const char* p = plain; *p; ++p) {
    switch (*p) {
      case '\\': *o++ = '\\'; *o++ = '\\'; break;
      case '\n': *o++ = '\\'; *o++ = 'n'; break;
      case '\r': *o++ = '\\'; *o++ = 'r'; break;
      case '\t': *o++ = '\\'; *o++ = 't'; break;
      default: *o++ = *p;
    }
  }
  *o = 0;
  free(plain);
  return out;
}

/* Plain UTF-8 with no escapes, for scanning; an empty text comes back when the conversion yields
   nothing. The caller frees it. */
static char* utf8(const WCHAR* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
  char* out = malloc(n > 0 ? (size_t)n : 1);
  out[0] = 0;
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, -1, out, n, NULL, NULL);
  return out;
}

/* UTF-8 to a wide text on the C heap, empty when the conversion yields nothing; the caller frees
   it. */
static WCHAR* wide(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
  WCHAR* out = malloc(sizeof(WCHAR) * (n > 0 ? (size_t)n : 1));
  out[0] = 0;
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, out, n);
  return out;
}

/* A C-heap copy, unlike co_dup; NULL stays NULL. */
static WCHAR* wdup(const WCHAR* text) { return text ? _wcsdup(text) : NULL; }

/* A copy the program frees with CoTaskMemFree, as the runtime's getters hand out. */
static LPWSTR co_dup(const WCHAR* text) {
  /* A NULL text becomes an empty one, so a getter that succeeds hands out a text; only a failed
     allocation gives NULL. */
  if (text == NULL) text = L"";
  size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
  LPWSTR out = CoTaskMemAlloc(bytes);
  if (out) memcpy(out, text, bytes);
  return out;
}

/* Codes without a name are formatted into one static buffer, which the next such call overwrites. */
static const char* hr_name(HRESULT hr) {
  static char buffer[16];
  switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_NOTIMPL: return "E_NOTIMPL";
    case E_INVALIDARG: return "E_INVALIDARG";
    case E_POINTER: return "E_POINTER";
    case E_FAIL: return "E_FAIL";
    case E_UNEXPECTED: return "E_UNEXPECTED";
    default: sprintf(buffer, "0x%08lx", (unsigned long)hr); return buffer;
  }
}

/* The output holds 36 characters and a terminator; callers pass 40 bytes. */
static void guid_text(const GUID* g, char* out) {
  sprintf(out, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (unsigned long)g->Data1,
          g->Data2, g->Data3, g->Data4[0], g->Data4[1], g->Data4[2], g->Data4[3], g->Data4[4],
          g->Data4[5], g->Data4[6], g->Data4[7]);
}

/* ---- calling the program's objects by slot ------------------------------------------------- */

#define SLOT(object, n, type) ((type)((*(Fn**)(object))[n]))
/* The signatures used to call into the program's objects; as in any C call of a COM method, the
   object itself comes first. */
typedef HRESULT(STDMETHODCALLTYPE* QiFn)(void*, const GUID*, void**);
typedef ULONG(STDMETHODCALLTYPE* RefFn)(void*);
typedef HRESULT(STDMETHODCALLTYPE* GetTextFn)(void*, LPWSTR*);
typedef HRESULT(STDMETHODCALLTYPE* PutTextFn)(void*, LPCWSTR);
typedef HRESULT(STDMETHODCALLTYPE* GetBoolFn)(void*, BOOL*);
typedef HRESULT(STDMETHODCALLTYPE* PutBoolFn)(void*, BOOL);
typedef HRESULT(STDMETHODCALLTYPE* InvokeResultFn)(void*, HRESULT, void*);
typedef HRESULT(STDMETHODCALLTYPE* InvokeTextFn)(void*, HRESULT, LPCWSTR);
typedef HRESULT(STDMETHODCALLTYPE* InvokeEventFn)(void*, void*, void*);

/* Slots 1 and 2 of every COM interface; the counts they return are ignored. */
static void add_ref(void* object) { SLOT(object, 1, RefFn)(object); }
static void release(void* object) { SLOT(object, 2, RefFn)(object); }

/* Checks a handler of the program: it answers its own interface and IUnknown, and no other. */
static void probe_handler(void* handler, const GUID* own, const char* name) {
  void* out = NULL;
  /* The handler must hand itself out for its own interface and for IUnknown; each pointer obtained
     is released at once so its count ends where it began. */
  HRESULT own_hr = SLOT(handler, 0, QiFn)(handler, own, &out);
  int own_ok = SUCCEEDED(own_hr) && out != NULL;
  if (out) release(out);
  out = NULL;
  HRESULT unknown_hr = SLOT(handler, 0, QiFn)(handler, &kIUnknown, &out);
  int unknown_ok = SUCCEEDED(unknown_hr) && out != NULL;
  if (out) release(out);
  /* Preset to a non-NULL value, so a handler that refuses but leaves the out pointer untouched is
     caught: a refusal must also set it to NULL. */
  out = (void*)1;
  /* An interface no handler has: the runtime's own web view. */
  HRESULT other_hr = SLOT(handler, 0, QiFn)(handler, &kWebView, &out);
  int other_ok = other_hr == E_NOINTERFACE && out == NULL;
  /* One line per probe, marked FAULT unless all three answers were right; the codes of all three
     are recorded either way. */
  log_line("%sprobe.handler %s own=%s unknown=%s other=%s", own_ok && unknown_ok && other_ok ? "" : "FAULT ",
           name, hr_name(own_hr), hr_name(unknown_hr), hr_name(other_hr));
}

/* ---- our objects -------------------------------------------------------------------------- */

enum Kind {
  /* The kind indexes kKindName, kKindIid, kKindSlots and g_vtbl, and K_COUNT sizes all four, so a
     new kind needs an entry in each. */
  K_ENVIRONMENT, K_CONTROLLER, K_WEBVIEW, K_SETTINGS, K_MESSAGE_ARGS, K_RESOURCE_ARGS, K_REQUEST,
  K_RESPONSE, K_REQUEST_HEADERS, K_RESPONSE_HEADERS, K_DEFERRAL, K_NAVIGATION_ARGS, K_COUNT
};
static const char* const kKindName[K_COUNT] = {
    "environment", "controller", "webview", "settings", "message-args", "resource-args",
    "request", "response", "request-headers", "response-headers", "deferral", "navigation-args"};
static const GUID* const kKindIid[K_COUNT] = {
    &kEnvironment, &kController, &kWebView, &kSettings, &kMessageArgs, &kResourceArgs,
    &kRequest, &kResponse, &kRequestHeaders, &kResponseHeaders, &kDeferral, &kNavigationArgs};
/* The number of slots in each kind's table; build_tables fills exactly that many with stubs, and
   entries past it stay zero in g_vtbl. For example the web view's 61 cover slots 0 to 60. */
static const int kKindSlots[K_COUNT] = {8, 26, 61, 21, 6, 8, 10, 10, 9, 8, 4, 6};

/* Every object of this module starts with Obj, so a pointer to any of the larger structs is also
   an Obj pointer; vtbl must stay first, since callers find the table through the object's first
   pointer. */
typedef struct Obj {
  Fn* vtbl;
  LONG refs;
  int kind;
} Obj;

/* One table per kind, shared by every object of that kind and filled once;
   resource_args_put_response tells a response apart by comparing against the K_RESPONSE table. */
static Fn g_vtbl[K_COUNT][64];
/* Objects made minus objects whose count reached zero; DllCanUnloadNow answers from it. */
static int g_live;

static void* make(int kind, size_t size) {
  /* Zero-filled, so every field of the larger struct starts as 0 or NULL; the single reference
     belongs to the caller, and size must be that of the kind's struct. */
  Obj* o = calloc(1, size);
  o->vtbl = g_vtbl[kind];
  o->refs = 1;
  o->kind = kind;
  ++g_live;
  return o;
}

static HRESULT STDMETHODCALLTYPE obj_query(Obj* self, const GUID* iid, void** out) {
  if (out == NULL) return E_POINTER;
  /* Answers only IUnknown and the kind's own interface, both with the same pointer; any other
     identifier is recorded with its text and refused with the out pointer set to NULL. */
  if (IsEqualGUID(iid, &kIUnknown) || IsEqualGUID(iid, kKindIid[self->kind])) {
    ++self->refs;
    *out = self;
    return S_OK;
  }
  char text[40];
  guid_text(iid, text);
  log_line("%s.QueryInterface %s -> E_NOINTERFACE", kKindName[self->kind], text);
  *out = NULL;
  return E_NOINTERFACE;
}

/* A plain increment, not interlocked; a call from another thread is recorded as FAULT by log_line. */
static ULONG STDMETHODCALLTYPE obj_add_ref(Obj* self) { return (ULONG)++self->refs; }

/* Objects are never freed: a late call from the program must land on a recording object. */
static ULONG STDMETHODCALLTYPE obj_release(Obj* self) {
  /* A count already at zero stays there; the call is recorded as FAULT and answers 0. */
  if (self->refs <= 0) {
    log_line("FAULT %s.Release below zero", kKindName[self->kind]);
    return 0;
  }
  /* Reaching zero only lowers g_live; the memory is kept. */
  if (--self->refs == 0) --g_live;
  return (ULONG)self->refs;
}

/* What every slot without a method answers: the kind and slot number are recorded and E_NOTIMPL
   returned. */
static HRESULT unscripted(Obj* self, int slot) {
  log_line("%s.slot%d unscripted -> E_NOTIMPL", kKindName[self->kind], slot);
  return E_NOTIMPL;
}

/* A stub per slot: it records its own slot number. */
#define STUB(n) static HRESULT STDMETHODCALLTYPE stub_##n(Obj* self) { return unscripted(self, n); }
/* stub_0 to stub_63, each reporting its own number; kStubs holds them by slot, so entry s of a
   table names slot s when called. */
STUB(0) STUB(1) STUB(2) STUB(3) STUB(4) STUB(5) STUB(6) STUB(7) STUB(8) STUB(9)
STUB(10) STUB(11) STUB(12) STUB(13) STUB(14) STUB(15) STUB(16) STUB(17) STUB(18) STUB(19)
STUB(20) STUB(21) STUB(22) STUB(23) STUB(24) STUB(25) STUB(26) STUB(27) STUB(28) STUB(29)
STUB(30) STUB(31) STUB(32) STUB(33) STUB(34) STUB(35) STUB(36) STUB(37) STUB(38) STUB(39)
STUB(40) STUB(41) STUB(42) STUB(43) STUB(44) STUB(45) STUB(46) STUB(47) STUB(48) STUB(49)
STUB(50) STUB(51) STUB(52) STUB(53) STUB(54) STUB(55) STUB(56) STUB(57) STUB(58) STUB(59)
STUB(60) STUB(61) STUB(62) STUB(63)
#define S(n) (Fn)stub_##n
static const Fn kStubs[64] = {
    S(0),  S(1),  S(2),  S(3),  S(4),  S(5),  S(6),  S(7),  S(8),  S(9),  S(10), S(11), S(12),
    S(13), S(14), S(15), S(16), S(17), S(18), S(19), S(20), S(21), S(22), S(23), S(24), S(25),
    S(26), S(27), S(28), S(29), S(30), S(31), S(32), S(33), S(34), S(35), S(36), S(37), S(38),
    S(39), S(40), S(41), S(42), S(43), S(44), S(45), S(46), S(47), S(48), S(49), S(50), S(51),
    S(52), S(53), S(54), S(55), S(56), S(57), S(58), S(59), S(60), S(61), S(62), S(63)};
#undef S

/* ---- tasks on the program's thread --------------------------------------------------------- */

#define WM_TASK (WM_APP + 0x4c)
/* The id of the one timer that drives run_steps; SetTimer with an id already running replaces it,
   so at most one run is pending. */
#define TIMER_STEP 1
static HWND g_window;

/* A deferred call: run(arg) in window_proc, after which the task itself is freed. */
typedef struct Task {
  void (*run)(void*);
  void* arg;
} Task;

/* Later, from the program's message loop, as the runtime calls back. */
static void post_task(void (*run)(void*), void* arg) {
  /* The task goes through g_window's message queue, so it runs on the thread that created that
     window when the program pumps messages, never inside the call that posted it; make_window must
     have run first. */
  Task* task = malloc(sizeof(Task));
  task->run = run;
  task->arg = arg;
  PostMessageW(g_window, WM_TASK, 0, (LPARAM)task);
}

static void run_steps(void);

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  /* The task is freed after it runs; what arg points to is left to the task. */
  if (message == WM_TASK) {
    Task* task = (Task*)lparam;
    task->run(task->arg);
    free(task);
    return 0;
  }
  if (message == WM_TIMER && wparam == TIMER_STEP) {
    /* Windows timers repeat, so it is killed before run_steps, which sets it again when more steps
       are due. */
    KillTimer(hwnd, TIMER_STEP);
    run_steps();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

/* A message-only window (HWND_MESSAGE): never shown, it only receives posted tasks and the step
   timer; it is made once, on the thread that calls create_environment. */
static void make_window(void) {
  if (g_window) return;
  WNDCLASSW wc = {0};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = g_module;
  wc.lpszClassName = L"LarkWebViewStandIn";
  RegisterClassW(&wc);
  g_window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, g_module, NULL);
}

/* ---- event registrations ------------------------------------------------------------------ */

typedef struct Registration {
  /* owner and the add_ slot together name the event; token is unique over all registrations; live
     is cleared on removal and entries are never reused, so 128 counts every registration made in
     the process. */
  Obj* owner;
  int slot;  /* the add_ slot */
  void* handler;
  INT64 token;
  int live;
} Registration;
static Registration g_events[128];
static int g_event_count;
/* Tokens start at 1, so 0 is never handed out. */
static INT64 g_next_token = 1;

/* Names the event of an add_ slot for the record; the same slot means different events in
   different kinds, hence the kind. Unknown pairs give "?". */
static const char* event_name(int kind, int slot) {
  if (kind == K_ENVIRONMENT && slot == 6) return "NewBrowserVersionAvailable";
  if (kind == K_CONTROLLER) {
    switch (slot) {
      case 9: return "ZoomFactorChanged";
      case 13: return "MoveFocusRequested";
      case 15: return "GotFocus";
      case 17: return "LostFocus";
      case 19: return "AcceleratorKeyPressed";
    }
  }
  if (kind == K_WEBVIEW) {
    switch (slot) {
      case 7: return "NavigationStarting";
      case 9: return "ContentLoading";
      case 11: return "SourceChanged";
      case 13: return "HistoryChanged";
      case 15: return "NavigationCompleted";
      case 17: return "FrameNavigationStarting";
      case 19: return "FrameNavigationCompleted";
      case 21: return "ScriptDialogOpening";
      case 23: return "PermissionRequested";
      case 25: return "ProcessFailed";
      case 34: return "WebMessageReceived";
      case 44: return "NewWindowRequested";
      case 46: return "DocumentTitleChanged";
      case 52: return "ContainsFullScreenElementChanged";
      case 55: return "WebResourceRequested";
      case 59: return "WindowCloseRequested";
    }
  }
  return "?";
}

/* The handler gets one reference, held until remove_event; after 128 registrations the call
   answers E_OUTOFMEMORY without recording anything. */
static HRESULT add_event(Obj* self, int slot, void* handler, INT64* token) {
  const char* name = event_name(self->kind, slot);
  if (handler == NULL || token == NULL) {
    log_line("%s.add_%s without a handler or token -> E_INVALIDARG", kKindName[self->kind], name);
    return E_INVALIDARG;
  }
  if (g_event_count == (int)(sizeof g_events / sizeof g_events[0])) return E_OUTOFMEMORY;
  Registration* r = &g_events[g_event_count++];
  r->owner = self;
  r->slot = slot;
  r->handler = handler;
  r->token = g_next_token++;
  r->live = 1;
  add_ref(handler);
  *token = r->token;
  log_line("%s.add_%s token=%lld", kKindName[self->kind], name, (long long)r->token);
  /* Three of the web view's events also have their handler's interfaces checked, once per
     registration. */
  if (self->kind == K_WEBVIEW && slot == 34) probe_handler(handler, &kMessageHandler, "WebMessageReceived");
  if (self->kind == K_WEBVIEW && slot == 55) probe_handler(handler, &kResourceHandler, "WebResourceRequested");
  if (self->kind == K_WEBVIEW && slot == 15) probe_handler(handler, &kNavigationHandler, "NavigationCompleted");
  return S_OK;
}

/* A registration matches only by owner, add_ slot and token, and only while live; an unknown token
   is recorded as unknown but still answers S_OK. */
static HRESULT remove_event(Obj* self, int slot, INT64 token) {
  for (int i = 0; i < g_event_count; ++i) {
    Registration* r = &g_events[i];
    if (r->live && r->owner == self && r->slot == slot && r->token == token) {
      r->live = 0;
      release(r->handler);
      log_line("%s.remove_%s token=%lld", kKindName[self->kind], event_name(self->kind, slot),
               (long long)token);
      return S_OK;
    }
  }
  log_line("%s.remove_%s token=%lld unknown", kKindName[self->kind], event_name(self->kind, slot),
           (long long)token);
  return S_OK;
}

/* Each add_ slot gets its own function that knows its slot number, since the table call passes no
   such number. */
#define ADD_EVENT(n) \
  static HRESULT STDMETHODCALLTYPE add_event_##n(Obj* self, void* h, INT64* t) { return add_event(self, n, h, t); }
/* A remove_ slot directly follows its add_ slot, so n - 1 is the key under which add_event stored
   it; for example remove_event_35 looks for slot 34, WebMessageReceived. */
#define REMOVE_EVENT(n) \
  static HRESULT STDMETHODCALLTYPE remove_event_##n(Obj* self, INT64 t) { return remove_event(self, n - 1, t); }
/* Slots shared by controller and web view, such as 9 or 19, use one function each; the owner's
   kind tells the events apart. */
ADD_EVENT(6) ADD_EVENT(7) ADD_EVENT(9) ADD_EVENT(11) ADD_EVENT(13) ADD_EVENT(15) ADD_EVENT(17)
ADD_EVENT(19) ADD_EVENT(21) ADD_EVENT(23) ADD_EVENT(25) ADD_EVENT(34) ADD_EVENT(44) ADD_EVENT(46)
ADD_EVENT(52) ADD_EVENT(55) ADD_EVENT(59)
REMOVE_EVENT(7) REMOVE_EVENT(8) REMOVE_EVENT(10) REMOVE_EVENT(12) REMOVE_EVENT(14) REMOVE_EVENT(16)
REMOVE_EVENT(18) REMOVE_EVENT(20) REMOVE_EVENT(22) REMOVE_EVENT(24) REMOVE_EVENT(26) REMOVE_EVENT(35)
REMOVE_EVENT(45) REMOVE_EVENT(47) REMOVE_EVENT(53) REMOVE_EVENT(56) REMOVE_EVENT(60)

/* Calls every handler registered at that add_ slot of that object with (sender, args). */
static void fire(Obj* owner, int slot, void* sender, void* args) {
  /* g_event_count is read on each pass, so a handler that registers a matching handler during the
     call gets it invoked in the same firing; one that removes itself is skipped from then on. */
  for (int i = 0; i < g_event_count; ++i) {
    Registration* r = &g_events[i];
    if (!r->live || r->owner != owner || r->slot != slot) continue;
    /* Slot 3 of every event handler is Invoke(sender, args); its answer is only recorded. */
    HRESULT hr = SLOT(r->handler, 3, InvokeEventFn)(r->handler, sender, args);
    log_line("%s.%s handler returned %s", kKindName[owner->kind], event_name(owner->kind, slot),
             hr_name(hr));
  }
}

/* True when at least one live registration exists at that add_ slot of that object. */
static int has_handlers(Obj* owner, int slot) {
  for (int i = 0; i < g_event_count; ++i) {
    if (g_events[i].live && g_events[i].owner == owner && g_events[i].slot == slot) return 1;
  }
  return 0;
}

/* ---- header lists ------------------------------------------------------------------------- */

typedef struct Headers {
  /* One struct for request and response headers, told apart by the kind; names and values are
     parallel, hold at most 64 entries, and entries beyond that are dropped without a record. */
  Obj base;
  int count;
  WCHAR* names[64];
  WCHAR* values[64];
} Headers;

/* The first entry whose name matches ignoring case; a NULL name matches none. */
static int header_index(Headers* self, const WCHAR* name) {
  for (int i = 0; i < self->count; ++i) {
    if (name && _wcsicmp(self->names[i], name) == 0) return i;
  }
  return -1;
}

/* At 64 entries the pair is dropped; a NULL value is stored as an empty text. */
static void header_add(Headers* self, const WCHAR* name, const WCHAR* value) {
  if (self->count == 64) return;
  self->names[self->count] = wdup(name);
  self->values[self->count] = wdup(value ? value : L"");
  ++self->count;
}

/* The call is recorded before the out pointer is checked; an absent name gives NULL and
   HRESULT_FROM_WIN32(ERROR_NOT_FOUND). */
static HRESULT STDMETHODCALLTYPE headers_get(Headers* self, LPCWSTR name, LPWSTR* value) {
  char* n = esc(name);
  int i = header_index(self, name);
  log_line("%s.GetHeader %s%s", kKindName[self->base.kind], n, i < 0 ? " (absent)" : "");
  free(n);
  if (value == NULL) return E_POINTER;
  if (i < 0) {
    *value = NULL;
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  *value = co_dup(self->values[i]);
  return S_OK;
}

/* Matching ignores case, as in header_index. */
static HRESULT STDMETHODCALLTYPE headers_contains(Headers* self, LPCWSTR name, BOOL* out) {
  char* n = esc(name);
  log_line("%s.Contains %s", kKindName[self->base.kind], n);
  free(n);
  if (out == NULL) return E_POINTER;
  *out = header_index(self, name) >= 0;
  return S_OK;
}

/* Replaces the value of the first name matching ignoring case, keeping that name's spelling;
   otherwise appends. */
static HRESULT STDMETHODCALLTYPE request_headers_set(Headers* self, LPCWSTR name, LPCWSTR value) {
  char *n = esc(name), *v = esc(value);
  log_line("request-headers.SetHeader %s: %s", n, v);
  free(n);
  free(v);
  int i = header_index(self, name);
  if (i >= 0) {
    self->values[i] = wdup(value);
  } else {
    header_add(self, name, value);
  }
  return S_OK;
}

/* Only the first match goes, and the last entry takes its place, so the order of the others
   changes. */
static HRESULT STDMETHODCALLTYPE request_headers_remove(Headers* self, LPCWSTR name) {
  char* n = esc(name);
  log_line("request-headers.RemoveHeader %s", n);
  free(n);
  int i = header_index(self, name);
  if (i >= 0) {
    self->names[i] = self->names[self->count - 1];
    self->values[i] = self->values[self->count - 1];
    --self->count;
  }
  return S_OK;
}

/* Always appends, so the same name may appear several times, as sent. */
static HRESULT STDMETHODCALLTYPE response_headers_append(Headers* self, LPCWSTR name, LPCWSTR value) {
  char *n = esc(name), *v = esc(value);
  log_line("response-headers.AppendHeader %s: %s", n, v);
  free(n);
  free(v);
  header_add(self, name, value);
  return S_OK;
}

/* Raw header text: lines "Name: value" separated by CR LF. */
static void headers_parse(Headers* self, const WCHAR* raw) {
  /* Lines separated by CR LF, the last one without; empty lines are skipped, spaces after the
     colon stripped, spaces at the end kept. For example "A: 1\r\nB:2" gives (A, "1") and (B, "2");
     a line without a colon is recorded as FAULT and dropped. */
  if (raw == NULL) return;
  const WCHAR* p = raw;
  while (*p) {
    const WCHAR* end = wcsstr(p, L"\r\n");
    size_t len = end ? (size_t)(end - p) : wcslen(p);
    WCHAR* line = calloc(len + 1, sizeof(WCHAR));
    memcpy(line, p, len * sizeof(WCHAR));
    WCHAR* colon = wcschr(line, L':');
    if (len > 0) {
      if (colon == NULL) {
        char* l = esc(line);
        log_line("FAULT response header line without a colon: %s", l);
        free(l);
      } else {
        *colon = 0;
        WCHAR* value = colon + 1;
        while (*value == L' ') ++value;
        header_add(self, line, value);
      }
    }
    p += len;
    if (end) p += 2;
  }
}

/* ---- settings ----------------------------------------------------------------------------- */

typedef struct Settings {
  /* Nine switches, getter at slot 3 + 2i and setter at 4 + 2i for switch i; kSettingName follows
     that order. */
  Obj base;
  BOOL values[9];
} Settings;
static const char* const kSettingName[9] = {
    "IsScriptEnabled",    "IsWebMessageEnabled",           "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled", "AreDevToolsEnabled",            "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed", "IsZoomControlEnabled",       "IsBuiltInErrorPageEnabled"};

/* (slot - 3) / 2 maps getter slots 3, 5, …, 19 to switches 0 to 8; for example slot 9 reads switch
   3, IsStatusBarEnabled. */
static HRESULT setting_get(Settings* self, int slot, BOOL* out) {
  if (out == NULL) return E_POINTER;
  *out = self->values[(slot - 3) / 2];
  log_line("settings.get_%s -> %d", kSettingName[(slot - 3) / 2], *out);
  return S_OK;
}

/* (slot - 4) / 2 maps setter slots 4, 6, …, 20 to the same switches; slot 10 writes switch 3. */
static HRESULT setting_put(Settings* self, int slot, BOOL value) {
  self->values[(slot - 4) / 2] = value;
  log_line("settings.put_%s %d", kSettingName[(slot - 4) / 2], value);
  return S_OK;
}

/* Generates one getter and one setter that carry their slot numbers into setting_get and
   setting_put. */
#define SETTING(get, put)                                                                      \
  static HRESULT STDMETHODCALLTYPE setting_get_##get(Settings* s, BOOL* o) { return setting_get(s, get, o); } \
  static HRESULT STDMETHODCALLTYPE setting_put_##put(Settings* s, BOOL v) { return setting_put(s, put, v); }
SETTING(3, 4) SETTING(5, 6) SETTING(7, 8) SETTING(9, 10) SETTING(11, 12) SETTING(13, 14)
SETTING(15, 16) SETTING(17, 18) SETTING(19, 20)

/* ---- web view, controller, environment ---------------------------------------------------- */

typedef struct WebView {
  /* source is NULL until Navigate; scripts keeps up to 32 document scripts for
     run_document_scripts; filters and filter_contexts are parallel lists of up to 32 entries read
     by request_resource. */
  Obj base;
  WCHAR* source;
  Settings* settings;
  int script_count;
  WCHAR* scripts[32];
  int filter_count;
  WCHAR* filters[32];
  int filter_contexts[32];
  struct Controller* controller;
} WebView;

/* Holds what the program set and hands it back; nothing here draws or moves a window. */
typedef struct Controller {
  Obj base;
  HWND parent;
  RECT bounds;
  BOOL visible;
  double zoom;
  WebView* webview;
} Controller;

typedef struct Environment {
  Obj base;
} Environment;

/* g_controller is the most recently created controller; run_steps and root_window reach the web
   view and the program's window through it. */
static Environment* g_environment;
static Controller* g_controller;

/* The page: its steps, the invoke key it found, the scripts run in it. */
static char* g_key;
/* A growing queue of step texts; entries before g_step_next are done and stay in place. */
static char** g_steps;
static int g_step_count, g_step_next, g_step_capacity;
/* Zero until run_steps first reaches the current step; every timeout of that step is measured from
   here, and it is reset after each step. */
static DWORD g_step_since;  /* when the current waiting step began */
/* Requests whose handlers were fired but that have not finished; run_steps holds every step until
   this is zero, for at most 15 s. */
static int g_pending_requests;
/* While a step runs, steps it queues go at g_step_next + 1, after it; outside a step they go at
   g_step_next. For example a Navigate called from a handler during step 3 puts "!load" at 4. */
static int g_in_step;  /* a step is running: what it adds goes after it */
/* Set on the first try, so the page script is read at most once, even when it is unset or
   unreadable. */
static int g_script_loaded;
/* Every text passed to ExecuteScript, in its escaped form, for the await steps. */
static char** g_executed;
static int g_executed_count, g_executed_capacity;

/* Capacity starts at 64 and doubles; later steps shift up by one to make room, and the step text
   is copied. */
static void insert_step(int at, const char* step) {
  if (g_step_count == g_step_capacity) {
    g_step_capacity = g_step_capacity ? g_step_capacity * 2 : 64;
    g_steps = realloc(g_steps, sizeof(char*) * (size_t)g_step_capacity);
  }
  memmove(g_steps + at + 1, g_steps + at, sizeof(char*) * (size_t)(g_step_count - at));
  g_steps[at] = _strdup(step);
  ++g_step_count;
}

/* Replaces any pending timer, so the most recent delay wins. */
static void schedule_steps(UINT delay) { SetTimer(g_window, TIMER_STEP, delay, NULL); }

/* The page script's lines, read once, after the first page load. */
static void load_script(void) {
  if (g_script_loaded) return;
  g_script_loaded = 1;
  WCHAR path[MAX_PATH];
  if (GetEnvironmentVariableW(L"LARK_WEBVIEW_SCRIPT", path, MAX_PATH) == 0) return;
  FILE* f = _wfopen(path, L"rb");
  if (f == NULL) {
    log_line("FAULT page script not readable");
    return;
  }
  char line[65536];
  /* Runs inside the "!document" step, so g_in_step is 1 and the script's lines go right after that
     step, ahead of any steps queued further on. */
  int at = g_step_next + g_in_step;
  while (fgets(line, sizeof line, f)) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (n == 0 || line[0] == '#') continue;
    insert_step(at++, line);
  }
  fclose(f);
}

/* Hands out the web view's one Settings object with a reference added for the caller. */
static HRESULT STDMETHODCALLTYPE webview_get_settings(WebView* self, void** out) {
  log_line("webview.get_Settings");
  if (out == NULL) return E_POINTER;
  ++self->settings->base.refs;
  *out = self->settings;
  return S_OK;
}

/* "about:blank" until the first Navigate. */
static HRESULT STDMETHODCALLTYPE webview_get_source(WebView* self, LPWSTR* out) {
  log_line("webview.get_Source");
  if (out == NULL) return E_POINTER;
  *out = co_dup(self->source ? self->source : L"about:blank");
  return S_OK;
}

/* The call is recorded before the NULL check; on success the load waits for the timer 10 ms on, so
   Navigate returns to the program before any event fires. */
static HRESULT STDMETHODCALLTYPE webview_navigate(WebView* self, LPCWSTR url) {
  char* u = esc(url);
  log_line("webview.Navigate %s", u);
  if (url == NULL) {
    free(u);
    return E_INVALIDARG;
  }
  /* Kept as the page's source for get_Source. */
  self->source = wdup(url);
  /* The load comes first, before what is left of the page script. */
  char* step = malloc(strlen(u) + 16);
  sprintf(step, "!load %s", u);
  /* "!load" and then "!document" go right after the running step, or first when none runs; the
     rest of the page script keeps its order behind them. */
  insert_step(g_step_next + g_in_step, step);
  insert_step(g_step_next + g_in_step + 1, "!document");
  free(step);
  free(u);
  schedule_steps(10);
  return S_OK;
}

/* Only the length is recorded; no load and no events follow. */
static HRESULT STDMETHODCALLTYPE webview_navigate_to_string(WebView* self, LPCWSTR html) {
  (void)self;
  log_line("webview.NavigateToString length=%u", html ? (unsigned)wcslen(html) : 0u);
  return S_OK;
}

/* The handler holds a reference until the completion runs; text is a C-heap copy, NULL when
   failing; name labels the record. */
typedef struct Completion {
  void* handler;
  HRESULT hr;
  WCHAR* text;
  const char* name;
} Completion;

/* Slot 3 of a text completion is Invoke(result code, text). */
static void complete_with_text(void* arg) {
  Completion* c = arg;
  HRESULT hr = SLOT(c->handler, 3, InvokeTextFn)(c->handler, c->hr, c->text);
  log_line("%s.Invoke returned %s", c->name, hr_name(hr));
  release(c->handler);
  free(c);
}

/* The completion is deferred through the message queue, after the calling method has returned, and
   a failed result carries a NULL text. */
static void later_with_text(void* handler, const char* name, const WCHAR* text, HRESULT hr) {
  Completion* c = calloc(1, sizeof(Completion));
  c->handler = handler;
  c->hr = hr;
  c->text = SUCCEEDED(hr) ? wdup(text) : NULL;
  c->name = name;
  add_ref(handler);
  post_task(complete_with_text, c);
}

static HRESULT STDMETHODCALLTYPE webview_add_script(WebView* self, LPCWSTR script, void* handler) {
  char* s = esc(script);
  log_line("webview.AddScriptToExecuteOnDocumentCreated %s", s);
  free(s);
  if (script == NULL) return E_INVALIDARG;
  /* At most 32 scripts are kept for run_document_scripts; later ones are only recorded. */
  if (self->script_count < 32) self->scripts[self->script_count++] = wdup(script);
  if (handler) {
    probe_handler(handler, &kAddScriptCompleted, "AddScriptToExecuteOnDocumentCreatedCompleted");
    WCHAR id[16];
    /* The id handed back is the number of scripts kept, so the first is "1"; once 32 are kept,
       every later id is "32". With "add-script" failing, the script is still kept. */
    swprintf(id, 16, L"%d", self->script_count);
    later_with_text(handler, "add-script-completed", id, failing("add-script") ? E_FAIL : S_OK);
  }
  return S_OK;
}

/* Only recorded; the script stays in the list. */
static HRESULT STDMETHODCALLTYPE webview_remove_script(WebView* self, LPCWSTR id) {
  (void)self;
  char* i = esc(id);
  log_line("webview.RemoveScriptToExecuteOnDocumentCreated %s", i);
  free(i);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_execute_script(WebView* self, LPCWSTR script, void* handler) {
  (void)self;
  char* s = esc(script);
  log_line("webview.ExecuteScript %s", s);
  /* The text is kept before the NULL check, so even a NULL script ("(null)") counts for await; it
     is kept escaped, so an await for a line break must be written as backslash and n. */
  if (g_executed_count == g_executed_capacity) {
    g_executed_capacity = g_executed_capacity ? g_executed_capacity * 2 : 64;
    g_executed = realloc(g_executed, sizeof(char*) * (size_t)g_executed_capacity);
  }
  g_executed[g_executed_count++] = s;
  if (script == NULL) return E_INVALIDARG;
  if (handler) {
    probe_handler(handler, &kExecuteScriptCompleted, "ExecuteScriptCompleted");
    /* Every script result is the JSON text "null". */
    later_with_text(handler, "execute-script-completed", L"null", S_OK);
  }
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_reload(WebView* self) {
  (void)self;
  log_line("webview.Reload");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_post_json(WebView* self, LPCWSTR text) {
  (void)self;
  char* t = esc(text);
  log_line("webview.PostWebMessageAsJson %s", t);
  free(t);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_post_string(WebView* self, LPCWSTR text) {
  (void)self;
  char* t = esc(text);
  log_line("webview.PostWebMessageAsString %s", t);
  free(t);
  return S_OK;
}

/* The id of this process, the one the program runs in. */
static HRESULT STDMETHODCALLTYPE webview_get_process_id(WebView* self, UINT32* out) {
  (void)self;
  log_line("webview.get_BrowserProcessId");
  if (out == NULL) return E_POINTER;
  *out = GetCurrentProcessId();
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_can_go_back(WebView* self, BOOL* out) {
  (void)self;
  log_line("webview.get_CanGoBack");
  if (out == NULL) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_can_go_forward(WebView* self, BOOL* out) {
  (void)self;
  log_line("webview.get_CanGoForward");
  if (out == NULL) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_go_back(WebView* self) {
  (void)self;
  log_line("webview.GoBack");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_go_forward(WebView* self) {
  (void)self;
  log_line("webview.GoForward");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_stop(WebView* self) {
  (void)self;
  log_line("webview.Stop");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_title(WebView* self, LPWSTR* out) {
  (void)self;
  log_line("webview.get_DocumentTitle");
  if (out == NULL) return E_POINTER;
  *out = co_dup(L"Larkspiral");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_open_dev_tools(WebView* self) {
  (void)self;
  log_line("webview.OpenDevToolsWindow");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE webview_get_full_screen(WebView* self, BOOL* out) {
  (void)self;
  log_line("webview.get_ContainsFullScreenElement");
  if (out == NULL) return E_POINTER;
  *out = FALSE;
  return S_OK;
}

/* The context is kept with the pattern; in request_resource a context of 0 matches every kind of
   request. */
static HRESULT STDMETHODCALLTYPE webview_add_filter(WebView* self, LPCWSTR uri, int context) {
  char* u = esc(uri);
  log_line("webview.AddWebResourceRequestedFilter %s context=%d", u, context);
  free(u);
  if (uri == NULL) return E_INVALIDARG;
  if (self->filter_count < 32) {
    self->filters[self->filter_count] = wdup(uri);
    self->filter_contexts[self->filter_count++] = context;
  }
  return S_OK;
}

/* Removes the first entry with the same pattern, compared case-sensitively, and the same context;
   the last entry takes its place. */
static HRESULT STDMETHODCALLTYPE webview_remove_filter(WebView* self, LPCWSTR uri, int context) {
  char* u = esc(uri);
  log_line("webview.RemoveWebResourceRequestedFilter %s context=%d", u, context);
  free(u);
  for (int i = 0; i < self->filter_count; ++i) {
    if (uri && wcscmp(self->filters[i], uri) == 0 && self->filter_contexts[i] == context) {
      self->filters[i] = self->filters[self->filter_count - 1];
      self->filter_contexts[i] = self->filter_contexts[self->filter_count - 1];
      --self->filter_count;
      break;
    }
  }
  return S_OK;
}

/* The visibility set by put_IsVisible; TRUE from creation on. */
static HRESULT STDMETHODCALLTYPE controller_get_is_visible(Controller* self, BOOL* out) {
  log_line("controller.get_IsVisible");
  if (out == NULL) return E_POINTER;
  *out = self->visible;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_put_is_visible(Controller* self, BOOL value) {
  log_line("controller.put_IsVisible %d", value);
  self->visible = value;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_get_bounds(Controller* self, RECT* out) {
  log_line("controller.get_Bounds");
  if (out == NULL) return E_POINTER;
  *out = self->bounds;
  return S_OK;
}

/* Kept as given, only for get_Bounds; nothing is laid out. */
static HRESULT STDMETHODCALLTYPE controller_put_bounds(Controller* self, RECT bounds) {
  log_line("controller.put_Bounds %ld,%ld,%ld,%ld", bounds.left, bounds.top, bounds.right,
           bounds.bottom);
  self->bounds = bounds;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_get_zoom(Controller* self, double* out) {
  log_line("controller.get_ZoomFactor");
  if (out == NULL) return E_POINTER;
  *out = self->zoom;
  return S_OK;
}

/* Kept as given; 1.0 from creation on. */
static HRESULT STDMETHODCALLTYPE controller_put_zoom(Controller* self, double zoom) {
  log_line("controller.put_ZoomFactor %g", zoom);
  self->zoom = zoom;
  return S_OK;
}

/* Sets both at once, with the same effect as the two setters. */
static HRESULT STDMETHODCALLTYPE controller_set_bounds_and_zoom(Controller* self, RECT bounds, double zoom) {
  log_line("controller.SetBoundsAndZoomFactor %ld,%ld,%ld,%ld %g", bounds.left, bounds.top,
           bounds.right, bounds.bottom, zoom);
  self->bounds = bounds;
  self->zoom = zoom;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_move_focus(Controller* self, int reason) {
  (void)self;
  log_line("controller.MoveFocus reason=%d", reason);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_get_parent(Controller* self, HWND* out) {
  log_line("controller.get_ParentWindow");
  if (out == NULL) return E_POINTER;
  *out = self->parent;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_put_parent(Controller* self, HWND parent) {
  /* Records only whether the new parent is the current one, since window handles differ between
     runs. */
  log_line("controller.put_ParentWindow %s", parent == self->parent ? "same" : "other");
  self->parent = parent;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_notify_position(Controller* self) {
  (void)self;
  log_line("controller.NotifyParentWindowPositionChanged");
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE controller_close(Controller* self) {
  (void)self;
  log_line("controller.Close");
  return S_OK;
}

/* The one web view of this controller, with a reference added for the caller. */
static HRESULT STDMETHODCALLTYPE controller_get_webview(Controller* self, void** out) {
  log_line("controller.get_CoreWebView2");
  if (out == NULL) return E_POINTER;
  ++self->webview->base.refs;
  *out = self->webview;
  return S_OK;
}

/* The pending completion of CreateCoreWebView2Controller: the handler's reference and the new
   controller. */
typedef struct ControllerLater {
  void* handler;
  Controller* controller;
} ControllerLater;

static void complete_controller(void* arg) {
  ControllerLater* c = arg;
  /* Checked when the completion runs, not when the controller was asked for; with "controller"
     failing, the handler gets E_FAIL and NULL. */
  const int fail = failing("controller");
  HRESULT hr = SLOT(c->handler, 3, InvokeResultFn)(c->handler, fail ? E_FAIL : S_OK,
                                                   fail ? NULL : c->controller);
  log_line("controller-completed.Invoke returned %s", hr_name(hr));
  release(c->handler);
  /* Drops the reference the controller got from make; the program holds it only if it added its
     own, while g_controller keeps pointing at it either way. */
  obj_release(&c->controller->base);
  free(c);
}

static HRESULT STDMETHODCALLTYPE environment_create_controller(Environment* self, HWND parent, void* handler) {
  (void)self;
  WCHAR cls[64] = L"";
  /* The class name is read only for a non-NULL parent; a handle that is not a window is recorded
     as such. */
  if (parent) GetClassNameW(parent, cls, 64);
  char* c = esc(cls);
  log_line("environment.CreateCoreWebView2Controller parent=%s", IsWindow(parent) ? c : "(not a window)");
  free(c);
  /* A missing handler or a parent that is not a window is refused before any object is made. */
  if (handler == NULL || !IsWindow(parent)) return E_INVALIDARG;
  probe_handler(handler, &kControllerCompleted, "CreateCoreWebView2ControllerCompleted");

  WebView* webview = make(K_WEBVIEW, sizeof(WebView));
  webview->settings = make(K_SETTINGS, sizeof(Settings));
  /* Every setting starts TRUE; the web view holds the settings, and the controller and web view
     point at each other. */
  for (int i = 0; i < 9; ++i) webview->settings->values[i] = TRUE;
  Controller* controller = make(K_CONTROLLER, sizeof(Controller));
  controller->parent = parent;
  controller->visible = TRUE;
  controller->zoom = 1.0;
  controller->webview = webview;
  webview->controller = controller;
  /* The newest controller replaces any earlier one for run_steps and root_window. */
  g_controller = controller;

  ControllerLater* later = calloc(1, sizeof(ControllerLater));
  later->handler = handler;
  later->controller = controller;
  add_ref(handler);
  post_task(complete_controller, later);
  return S_OK;
}

/* content holds a reference on the stream; headers is a response-header list owned by the
   response. */
typedef struct Response {
  Obj base;
  IStream* content;
  int status;
  WCHAR* reason;
  Headers* headers;
} Response;

/* The header text is split by headers_parse; the new response goes to the caller with its one
   reference. */
static HRESULT STDMETHODCALLTYPE environment_create_response(Environment* self, IStream* content, int status,
                                                             LPCWSTR reason, LPCWSTR headers, void** out) {
  (void)self;
  char *r = esc(reason), *h = esc(headers);
  log_line("environment.CreateWebResourceResponse status=%d reason=%s content=%s headers=%s", status, r,
           content ? "stream" : "none", h);
  free(r);
  free(h);
  if (out == NULL) return E_POINTER;
  Response* response = make(K_RESPONSE, sizeof(Response));
  response->content = content;
  /* The response holds its own reference on the stream, the same one the program made, which
     finish_request later reads from the start. */
  if (content) IStream_AddRef(content);
  response->status = status;
  response->reason = wdup(reason);
  response->headers = make(K_RESPONSE_HEADERS, sizeof(Headers));
  headers_parse(response->headers, headers);
  *out = response;
  return S_OK;
}

/* A fixed version text. */
static HRESULT STDMETHODCALLTYPE environment_get_version(Environment* self, LPWSTR* out) {
  (void)self;
  log_line("environment.get_BrowserVersionString");
  if (out == NULL) return E_POINTER;
  *out = co_dup(L"120.0.2210.91");
  return S_OK;
}

/* ---- resource requests -------------------------------------------------------------------- */

typedef struct Request {
  /* uri, method and headers are the request's own copies; put_Uri and put_Method replace them. */
  Obj base;
  WCHAR* uri;
  WCHAR* method;
  Headers* headers;
} Request;

/* A request finishes once handlers have returned (invoked) and no deferral is open, whichever
   comes last; finished keeps it to one record. */
typedef struct ResourceArgs {
  Obj base;
  Request* request;
  Response* response;
  int context;
  int deferrals_open;
  int invoked;  /* the handlers have returned */
  int finished;
} ResourceArgs;

/* completed guards against a second Complete. */
typedef struct Deferral {
  Obj base;
  ResourceArgs* args;
  int completed;
} Deferral;

static HRESULT STDMETHODCALLTYPE request_get_uri(Request* self, LPWSTR* out) {
  log_line("request.get_Uri");
  if (out == NULL) return E_POINTER;
  *out = co_dup(self->uri);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE request_put_uri(Request* self, LPCWSTR uri) {
  char* u = esc(uri);
  log_line("request.put_Uri %s", u);
  free(u);
  self->uri = wdup(uri);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE request_get_method(Request* self, LPWSTR* out) {
  log_line("request.get_Method");
  if (out == NULL) return E_POINTER;
  *out = co_dup(self->method);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE request_put_method(Request* self, LPCWSTR method) {
  char* m = esc(method);
  log_line("request.put_Method %s", m);
  free(m);
  self->method = wdup(method);
  return S_OK;
}

/* Requests carry no body: NULL with S_OK. */
static HRESULT STDMETHODCALLTYPE request_get_content(Request* self, IStream** out) {
  (void)self;
  log_line("request.get_Content");
  if (out == NULL) return E_POINTER;
  *out = NULL;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE request_get_headers(Request* self, void** out) {
  log_line("request.get_Headers");
  if (out == NULL) return E_POINTER;
  ++self->headers->base.refs;
  *out = self->headers;
  return S_OK;
}

/* The response's own stream with a reference added, not a copy, so its read position is shared
   with finish_request. */
static HRESULT STDMETHODCALLTYPE response_get_content(Response* self, IStream** out) {
  log_line("response.get_Content");
  if (out == NULL) return E_POINTER;
  *out = self->content;
  if (self->content) IStream_AddRef(self->content);
  return S_OK;
}

/* The new stream gets a reference for the response. */
static HRESULT STDMETHODCALLTYPE response_put_content(Response* self, IStream* content) {
  log_line("response.put_Content");
  if (content) IStream_AddRef(content);
  self->content = content;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_get_headers(Response* self, void** out) {
  log_line("response.get_Headers");
  if (out == NULL) return E_POINTER;
  ++self->headers->base.refs;
  *out = self->headers;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_get_status(Response* self, int* out) {
  log_line("response.get_StatusCode");
  if (out == NULL) return E_POINTER;
  *out = self->status;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_put_status(Response* self, int status) {
  log_line("response.put_StatusCode %d", status);
  self->status = status;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_get_reason(Response* self, LPWSTR* out) {
  log_line("response.get_ReasonPhrase");
  if (out == NULL) return E_POINTER;
  *out = co_dup(self->reason);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE response_put_reason(Response* self, LPCWSTR reason) {
  char* r = esc(reason);
  log_line("response.put_ReasonPhrase %s", r);
  free(r);
  self->reason = wdup(reason);
  return S_OK;
}

/* What the page receives: status, every header, the body's size and its first bytes. */
static void finish_request(ResourceArgs* args) {
  /* Runs once per request; the pending count drops even when no response was set, so run_steps can
     go on. */
  if (args->finished) return;
  args->finished = 1;
  --g_pending_requests;
  char* url = esc(args->request->uri);
  Response* r = args->response;
  /* No response: no handler called put_Response and none called get_Response. */
  if (r == NULL) {
    log_line("page.response %s none", url);
    free(url);
    return;
  }
  char* reason = esc(r->reason);
  size_t size = 0, capacity = 0;
  char* body = NULL;
  if (r->content) {
    LARGE_INTEGER zero = {0};
    /* Reads from the start in 4096-byte reads into a buffer that starts at 64 KiB and doubles,
       until a read fails or yields nothing; for example a 10000-byte body reads 4096, 4096, 1808,
       then 0. */
    IStream_Seek(r->content, zero, STREAM_SEEK_SET, NULL);
    for (;;) {
      if (size + 4096 > capacity) {
        capacity = capacity ? capacity * 2 : 65536;
        body = realloc(body, capacity);
      }
      ULONG got = 0;
      HRESULT hr = IStream_Read(r->content, body + size, 4096, &got);
      size += got;
      if (FAILED(hr) || got == 0) break;
    }
  }
  log_line("page.response %s status=%d reason=%s bytes=%u", url, r->status, reason, (unsigned)size);
  /* Every response header in stored order, duplicates included. */
  for (int i = 0; i < r->headers->count; ++i) {
    char *n = esc(r->headers->names[i]), *v = esc(r->headers->values[i]);
    log_line("page.response-header %s %s: %s", url, n, v);
    free(n);
    free(v);
  }
  /* The first line of the body, for a look at what was served. */
  size_t head = 0;
  while (head < size && head < 120 && body[head] != '\n' && body[head] != '\r') ++head;
  char* first = malloc(head + 1);
  memcpy(first, body ? body : "", head);
  first[head] = 0;
  log_line("page.response-body %s %s", url, first);
  free(first);
  free(body);
  free(reason);
  free(url);
}

/* A second Complete is recorded as FAULT and answers E_UNEXPECTED without touching the count. */
static HRESULT STDMETHODCALLTYPE deferral_complete(Deferral* self) {
  log_line("deferral.Complete");
  if (self->completed) {
    log_line("FAULT deferral completed twice");
    return E_UNEXPECTED;
  }
  self->completed = 1;
  ResourceArgs* args = self->args;
  /* A deferral completed while handlers are still running only lowers the count; request_resource
     then finishes the request after they return. */
  if (--args->deferrals_open == 0 && args->invoked) finish_request(args);
  return S_OK;
}

/* The request object with a reference added for the caller. */
static HRESULT STDMETHODCALLTYPE resource_args_get_request(ResourceArgs* self, void** out) {
  log_line("resource-args.get_Request");
  if (out == NULL) return E_POINTER;
  ++self->request->base.refs;
  *out = self->request;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE resource_args_get_response(ResourceArgs* self, void** out) {
  log_line("resource-args.get_Response");
  if (out == NULL) return E_POINTER;
  /* Made on the first call and kept, so later calls return the same response: 200, OK, no headers
     and no body. */
  if (self->response == NULL) {
    /* The runtime's default response before any handler put one. */
    self->response = make(K_RESPONSE, sizeof(Response));
    self->response->status = 200;
    self->response->reason = wdup(L"OK");
    self->response->headers = make(K_RESPONSE_HEADERS, sizeof(Headers));
  }
  ++self->response->base.refs;
  *out = self->response;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE resource_args_put_response(ResourceArgs* self, Obj* response) {
  /* Only a response this runtime made will do; told by its table, without reading further. */
  if (response != NULL && response->vtbl != g_vtbl[K_RESPONSE]) {
    log_line("FAULT resource-args.put_Response with an object that is not a response");
    return E_INVALIDARG;
  }
  log_line("resource-args.put_Response");
  if (response) ++response->refs;
  self->response = (Response*)response;
  return S_OK;
}

/* Each call makes a new deferral and opens one more count on this request. */
static HRESULT STDMETHODCALLTYPE resource_args_get_deferral(ResourceArgs* self, void** out) {
  log_line("resource-args.GetDeferral");
  if (out == NULL) return E_POINTER;
  Deferral* d = make(K_DEFERRAL, sizeof(Deferral));
  d->args = self;
  ++self->deferrals_open;
  *out = d;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE resource_args_get_context(ResourceArgs* self, int* out) {
  log_line("resource-args.get_ResourceContext");
  if (out == NULL) return E_POINTER;
  *out = self->context;
  return S_OK;
}

/* A filter pattern: '*' matches any run of characters. */
static int wildcard(const WCHAR* pattern, const WCHAR* text) {
  if (*pattern == 0) return *text == 0;
  if (*pattern == L'*') return wildcard(pattern + 1, text) || (*text && wildcard(pattern, text + 1));
  return towlower(*pattern) == towlower(*text) && wildcard(pattern + 1, text + 1);
}

/* The page asks for `url` (context 1: the document). */
static void request_resource(WebView* webview, const WCHAR* url, int context) {
  int matched = 0;
  /* The first filter whose pattern and context both match decides; context 0 on a filter matches
     every context. */
  for (int i = 0; i < webview->filter_count && !matched; ++i) {
    int c = webview->filter_contexts[i];
    matched = wildcard(webview->filters[i], url) && (c == 0 || c == context);
  }
  char* u = esc(url);
  /* A request without a matching filter or without a WebResourceRequested handler is only recorded
     and never counts as pending. */
  if (!matched || !has_handlers(&webview->base, 55)) {
    log_line("page.request %s unfiltered", u);
    free(u);
    return;
  }
  log_line("page.request %s", u);
  free(u);
  ResourceArgs* args = make(K_RESOURCE_ARGS, sizeof(ResourceArgs));
  args->request = make(K_REQUEST, sizeof(Request));
  args->request->uri = wdup(url);
  args->request->method = wdup(L"GET");
  args->request->headers = make(K_REQUEST_HEADERS, sizeof(Headers));
  /* Every request carries a GET method and one Accept header before handlers see it. */
  header_add(args->request->headers, L"Accept", L"*/*");
  args->context = context;
  ++g_pending_requests;
  /* Handlers run here, synchronously, with the web view as sender. */
  fire(&webview->base, 55, webview, args);
  args->invoked = 1;
  /* With no deferral taken, the request finishes at once; otherwise the last deferral_complete
     finishes it. */
  if (args->deferrals_open == 0) finish_request(args);
}

/* ---- page messages ------------------------------------------------------------------------ */

typedef struct MessageArgs {
  /* is_text tells a "post" message (text) from a "post-json" one, whose text is JSON as given. */
  Obj base;
  WCHAR* source;
  WCHAR* text;
  BOOL is_text;
} MessageArgs;

static HRESULT STDMETHODCALLTYPE message_get_source(MessageArgs* self, LPWSTR* out) {
  log_line("message-args.get_Source");
  if (out == NULL) return E_POINTER;
  *out = co_dup(self->source);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE message_get_json(MessageArgs* self, LPWSTR* out) {
  log_line("message-args.get_WebMessageAsJson");
  if (out == NULL) return E_POINTER;
  /* A JSON message is returned as it came. */
  if (!self->is_text) {
    *out = co_dup(self->text);
    return S_OK;
  }
  /* The text as a JSON string. */
  size_t n = wcslen(self->text);
  WCHAR* json = calloc(n * 6 + 3, sizeof(WCHAR));
  WCHAR* o = json;
  *o++ = L'"';
  for (const WCHAR* p = self->text; *p; ++p) {
    if (*p == L'"' || *p == L'\\') {
      *o++ = L'\\';
      *o++ = *p;
    } else if (*p < 0x20) {
      o += swprintf(o, 7, L"\\u%04x", (unsigned)*p);
    } else {
      *o++ = *p;
    }
  }
  *o++ = L'"';
  *out = co_dup(json);
  free(json);
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE message_try_get_string(MessageArgs* self, LPWSTR* out) {
  log_line("message-args.TryGetWebMessageAsString");
  if (out == NULL) return E_POINTER;
  /* A JSON message has no text form: NULL and E_INVALIDARG. */
  if (!self->is_text) {
    *out = NULL;
    return E_INVALIDARG;
  }
  *out = co_dup(self->text);
  return S_OK;
}

static char* replace_key(const char* text) {
  /* With no key found yet, "$KEY" becomes an empty text. */
  const char* key = g_key ? g_key : "";
  size_t count = 0;
  /* The occurrences are counted first to size the output; for example "go $KEY" becomes "go "
     followed by the 64 digits. */
  for (const char* p = strstr(text, "$KEY"); p; p = strstr(p + 4, "$KEY")) ++count;
  char* out = malloc(strlen(text) + count * strlen(key) + 1);
  char* o = out;
  for (const char* p = text; *p;) {
    if (strncmp(p, "$KEY", 4) == 0) {
      strcpy(o, key);
      o += strlen(key);
      p += 4;
    } else {
      *o++ = *p++;
    }
  }
  *o = 0;
  return out;
}

/* The key is filled in before the record, so the record shows what handlers receive; handlers run
   synchronously and the args lose their creator's reference after. */
static void post_message(WebView* webview, const char* source, const char* text, BOOL is_text) {
  char* filled = replace_key(text);
  log_line("page.post%s %s %s", is_text ? "" : "-json", source, filled);
  MessageArgs* args = make(K_MESSAGE_ARGS, sizeof(MessageArgs));
  args->source = wide(source);
  args->text = wide(filled);
  args->is_text = is_text;
  free(filled);
  fire(&webview->base, 34, webview, args);
  obj_release(&args->base);
}

/* ---- navigation --------------------------------------------------------------------------- */

typedef struct NavigationArgs {
  /* id is the number of this navigation, from run_steps' counter. */
  Obj base;
  UINT64 id;
} NavigationArgs;

/* Every navigation succeeds here. */
static HRESULT STDMETHODCALLTYPE navigation_get_success(NavigationArgs* self, BOOL* out) {
  (void)self;
  log_line("navigation-args.get_IsSuccess");
  if (out == NULL) return E_POINTER;
  *out = TRUE;
  return S_OK;
}

/* Always 0 with S_OK. */
static HRESULT STDMETHODCALLTYPE navigation_get_status(NavigationArgs* self, int* out) {
  (void)self;
  log_line("navigation-args.get_WebErrorStatus");
  if (out == NULL) return E_POINTER;
  *out = 0;
  return S_OK;
}

static HRESULT STDMETHODCALLTYPE navigation_get_id(NavigationArgs* self, UINT64* out) {
  log_line("navigation-args.get_NavigationId");
  if (out == NULL) return E_POINTER;
  *out = self->id;
  return S_OK;
}

/* The document scripts run at the start of the page: the key is the one run of 64 hex digits. */
static void run_document_scripts(WebView* webview) {
  /* Scripts are scanned in the order added; only the first 64-digit run found across all scripts
     becomes the key, and it stays for the process. */
  for (int i = 0; i < webview->script_count; ++i) {
    char* s = utf8(webview->scripts[i]);
    const char* found = NULL;
    for (const char* p = s; *p && !found; ++p) {
      /* Counts the lowercase hex run starting at p; the p[n] test is needed since strchr also
         finds the terminator. A run of another length, such as 63 or 65 digits, is skipped whole. */
      int n = 0;
      while (strchr("0123456789abcdef", p[n]) && p[n]) ++n;
      if (n == 64) found = p;
      if (n > 0) p += n - 1;
    }
    log_line("page.document-script %d key=%s", i + 1, found ? "found" : "none");
    if (found && g_key == NULL) {
      g_key = malloc(65);
      memcpy(g_key, found, 64);
      g_key[64] = 0;
    }
    free(s);
  }
}

/* ---- the page script ---------------------------------------------------------------------- */

static int executed_contains(const char* text) {
  for (int i = 0; i < g_executed_count; ++i) {
    if (strstr(g_executed[i], text)) return 1;
  }
  return 0;
}

/* The top-level window above the controller's parent; NULL before any controller exists. */
static HWND root_window(void) {
  return g_controller ? GetAncestor(g_controller->parent, GA_ROOT) : NULL;
}

/* Runs steps until one has to wait; every step waits first for open resource requests. */
static void run_steps(void) {
  /* Counts navigations for the whole process, so the first NavigationCompleted carries id 1. */
  static UINT64 navigation_id;
  WebView* webview = g_controller ? g_controller->webview : NULL;
  /* One step per timer run: each finished step goes back to the message loop, and a waiting step
     reschedules without advancing. */
  while (g_step_next < g_step_count) {
    const char* step = g_steps[g_step_next];
    /* Timing starts at the step's first try and is shared by the request hold and the step's own
       wait. */
    if (g_step_since == 0) g_step_since = GetTickCount();
    const DWORD waited = GetTickCount() - g_step_since;
    /* Open resource requests hold up every step; after 15 s the count is forced to zero and the
       step runs. */
    if (g_pending_requests > 0) {
      if (waited < 15000) {
        schedule_steps(20);
        return;
      }
      log_line("page.timeout resource request never completed");
      g_pending_requests = 0;
    }
    g_in_step = 1;
    /* Waits for an ExecuteScript text containing the rest of the step, polled every 20 ms for up
       to 15 s; on timeout it is recorded and the script goes on. */
    if (strncmp(step, "await ", 6) == 0) {
      if (executed_contains(step + 6)) {
        log_line("page.await ok %s", step + 6);
      } else if (waited < 15000) {
        g_in_step = 0;
        schedule_steps(20);
        return;
      } else {
        log_line("page.await timeout %s", step + 6);
      }
    } else if (strncmp(step, "wait ", 5) == 0) {
      /* The delay counts from the step's first try; for example "wait 500" first seen gives a 500
         ms timer, and the step passes when the timer fires. */
      const DWORD ms = (DWORD)atoi(step + 5);
      if (waited < ms) {
        g_in_step = 0;
        schedule_steps(ms - waited);
        return;
      }
    } else if (strncmp(step, "until-file ", 11) == 0) {
      /* Waits for a file the test writes (a step of its own, outside this program). */
      WCHAR* path = wide(step + 11);
      const BOOL there = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
      free(path);
      if (there) {
        log_line("page.file %s", step + 11);
      } else if (waited < 60000) {
        g_in_step = 0;
        schedule_steps(50);
        return;
      } else {
        log_line("page.file timeout %s", step + 11);
      }
    } else if (strncmp(step, "!load ", 6) == 0 && webview) {
      log_line("page.load %s", step + 6);
      WCHAR* url = wide(step + 6);
      request_resource(webview, url, 1);
      free(url);
    } else if (strcmp(step, "!document") == 0 && webview) {
      run_document_scripts(webview);
      NavigationArgs* args = make(K_NAVIGATION_ARGS, sizeof(NavigationArgs));
      args->id = ++navigation_id;
      fire(&webview->base, 15, webview, args);
      obj_release(&args->base);
      load_script();
    } else if (strncmp(step, "request ", 8) == 0 && webview) {
      WCHAR* url = wide(step + 8);
      /* A requested address goes through the same filters as the page load, also as context 1. */
      request_resource(webview, url, 1);
      free(url);
    } else if ((strncmp(step, "post ", 5) == 0 || strncmp(step, "post-json ", 10) == 0) && webview) {
      /* "post " has its space at index 4, "post-json " a hyphen there; the source runs to the next
         space and the rest is the text, empty when no space follows. */
      const BOOL is_text = step[4] == ' ';
      const char* source = step + (is_text ? 5 : 10);
      const char* space = strchr(source, ' ');
      char* src = _strdup(source);
      src[space ? (size_t)(space - source) : strlen(src)] = 0;
      post_message(webview, src, space ? space + 1 : "", is_text);
      free(src);
    } else if (strncmp(step, "resize ", 7) == 0) {
      int width = 0, height = 0;
      /* Missing numbers leave 0; the size is the root window's outer size, and the parent's client
         size is recorded after it. */
      sscanf(step + 7, "%d %d", &width, &height);
      SetWindowPos(root_window(), NULL, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      RECT client = {0};
      if (g_controller) GetClientRect(g_controller->parent, &client);
      log_line("page.resize %dx%d client=%ld,%ld,%ld,%ld", width, height, client.left, client.top,
               client.right, client.bottom);
    } else if (strcmp(step, "minimize") == 0 || strcmp(step, "restore") == 0 ||
               strcmp(step, "hide") == 0 || strcmp(step, "show") == 0) {
      /* The exact names were checked above, so the first letter tells them apart. */
      const int how = step[0] == 'm' ? SW_MINIMIZE : step[0] == 'r' ? SW_RESTORE
                      : step[0] == 'h' ? SW_HIDE : SW_SHOW;
      log_line("page.window %s", step);
      ShowWindow(root_window(), how);
    } else if (strcmp(step, "close") == 0) {
      log_line("page.close");
      /* Posted, not sent, so the program handles the close from its own loop after this step
         returns. */
      PostMessageW(root_window(), WM_CLOSE, 0, 0);
    } else {
      log_line("page.step not understood: %s", step);
    }
    /* Every finished step moves on, restarts timing and returns to the message loop for 10 ms, so
       answers to this step arrive before the next. */
    g_in_step = 0;
    ++g_step_next;
    g_step_since = 0;
    /* Back to the program's message loop between steps, so its answers can arrive. */
    schedule_steps(10);
    return;
  }
}

/* ---- the options object of the program ---------------------------------------------------- */

typedef union {
  /* The second BOOL is preset to a fill and only the first is handed to the getter; a changed
     second half shows the getter wrote past a BOOL. */
  BOOL value[2];
  INT64 whole;
} BoolProbe;

/* Reads a text getter at that slot and frees its text with CoTaskMemFree; the result is the
   escaped copy, "(null)" for none, which the caller frees. */
static char* options_text(void* options, int slot, HRESULT* hr) {
  LPWSTR text = NULL;
  *hr = SLOT(options, slot, GetTextFn)(options, &text);
  char* out = esc(text);
  if (text) {
    IMalloc* heap = NULL;
    if (SUCCEEDED(CoGetMalloc(1, &heap))) {
      /* 1: ours, 0: not from the task allocator, -1: cannot tell. */
      if (IMalloc_DidAlloc(heap, text) == 0) log_line("FAULT options slot %d text not from CoTaskMemAlloc", slot);
      IMalloc_Release(heap);
    }
    CoTaskMemFree(text);
  }
  return out;
}

/* Reads every slot of the program's options object as the runtime would, and checks that it
 * answers exactly its own interface. */
static void probe_options(IUnknown* given) {
  /* Options are probed before any check of the handler, so even a refused call records them. */
  if (given == NULL) {
    log_line("options none");
    return;
  }
  void* options = NULL;
  /* All later calls go through the pointer this answers, not the object given. */
  HRESULT hr = SLOT(given, 0, QiFn)(given, &kOptions, &options);
  log_line("options.QueryInterface ICoreWebView2EnvironmentOptions -> %s", hr_name(hr));
  if (FAILED(hr) || options == NULL) {
    log_line("FAULT options object without its interface");
    return;
  }
  HRESULT hr3, hr5, hr7, hr9;
  char* args = options_text(options, 3, &hr3);
  LPWSTR raw = NULL;
  int length = -1;
  /* Slot 3 is read once more for the raw length, which the escaped text does not show. */
  if (SUCCEEDED(SLOT(options, 3, GetTextFn)(options, &raw)) && raw) {
    length = (int)wcslen(raw);
    CoTaskMemFree(raw);
  }
  log_line("options.slot3 AdditionalBrowserArguments -> %s length=%d %s", hr_name(hr3), length, args);
  char* language = options_text(options, 5, &hr5);
  log_line("options.slot5 Language -> %s %s", hr_name(hr5), language);
  char* version = options_text(options, 7, &hr7);
  log_line("options.slot7 TargetCompatibleBrowserVersion -> %s %s", hr_name(hr7), version);
  BoolProbe sso;
  sso.whole = 0x5a5a5a5a5a5a5a5aLL;
  hr9 = SLOT(options, 9, GetBoolFn)(options, &sso.value[0]);
  log_line("%soptions.slot9 AllowSingleSignOnUsingOSPrimaryAccount -> %s %d",
           sso.value[1] != 0x5a5a5a5a ? "FAULT wider than a BOOL: " : "", hr_name(hr9), sso.value[0]);

  /* The setters, each given back what its getter answered; the language round trip tells slot 6
   * from the other setters. */
  WCHAR* wargs = NULL;
  /* Each setter is given what its getter answered, so the arguments, version and sign-on switch
     keep their values; the language is set to a probe text, read back, then set empty. */
  LPWSTR got = NULL;
  if (SUCCEEDED(SLOT(options, 3, GetTextFn)(options, &got)) && got) {
    wargs = wdup(got);
    CoTaskMemFree(got);
  }
  HRESULT hr4 = SLOT(options, 4, PutTextFn)(options, wargs ? wargs : L"");
  HRESULT hr6 = SLOT(options, 6, PutTextFn)(options, L"xx-PROBE");
  LPWSTR after = NULL;
  HRESULT hr5b = SLOT(options, 5, GetTextFn)(options, &after);
  int round_trip = SUCCEEDED(hr5b) && after && wcscmp(after, L"xx-PROBE") == 0;
  if (after) CoTaskMemFree(after);
  SLOT(options, 6, PutTextFn)(options, L"");
  LPWSTR wversion = NULL;
  SLOT(options, 7, GetTextFn)(options, &wversion);
  HRESULT hr8 = SLOT(options, 8, PutTextFn)(options, wversion ? wversion : L"");
  if (wversion) CoTaskMemFree(wversion);
  HRESULT hr10 = SLOT(options, 10, PutBoolFn)(options, sso.value[0]);
  /* Marked FAULT when slot 6 accepts the probe text but slot 5 does not return it. */
  log_line("%soptions.setters slot4 -> %s slot6 -> %s (language %s) slot8 -> %s slot10 -> %s",
           SUCCEEDED(hr6) && !round_trip ? "FAULT " : "", hr_name(hr4), hr_name(hr6),
           round_trip ? "read back at slot 5" : "not read back", hr_name(hr8), hr_name(hr10));
  free(wargs);
  HRESULT hr3b;
  char* args_after = options_text(options, 3, &hr3b);
  /* The escaped arguments before and after the setters must match. */
  if (strcmp(args, args_after) != 0) log_line("FAULT options arguments changed by the setters: %s", args_after);
  free(args_after);

  static const struct {
    const GUID* iid;
    const char* name;
  } newer[] = {{&kOptions2, "ICoreWebView2EnvironmentOptions2"},
               {&kOptions4, "ICoreWebView2EnvironmentOptions4"},
               {&kEnvironmentCompleted, "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler"}};
  for (size_t i = 0; i < sizeof newer / sizeof newer[0]; ++i) {
    /* Preset non-NULL, so a refusal must also clear the pointer; each of these three must be
       refused. */
    void* out = (void*)1;
    hr = SLOT(options, 0, QiFn)(options, newer[i].iid, &out);
    log_line("%soptions.QueryInterface %s -> %s", hr == E_NOINTERFACE && out == NULL ? "" : "FAULT ",
             newer[i].name, hr_name(hr));
    if (SUCCEEDED(hr) && out) release(out);
  }
  void* unknown = NULL;
  /* The options object must hand itself out as IUnknown. */
  hr = SLOT(options, 0, QiFn)(options, &kIUnknown, &unknown);
  log_line("%soptions.QueryInterface IUnknown -> %s", SUCCEEDED(hr) && unknown ? "" : "FAULT ", hr_name(hr));
  if (unknown) release(unknown);
  /* Drops the reference from the first QueryInterface. */
  release(options);
  free(args);
  free(language);
  free(version);
}

/* ---- the table of slots ------------------------------------------------------------------- */

static void set_slot(int kind, int slot, Fn fn) { g_vtbl[kind][slot] = fn; }

/* Runs once: each kind gets a stub in each of its slots, then its IUnknown methods in 0 to 2, then
   its methods. Slots left as stubs are recorded when called: web view 30, 36, 42, 49 and 50,
   request 8, request headers 4 and 8, response headers 6 and 7. */
static void build_tables(void) {
  static int built;
  if (built) return;
  built = 1;
  for (int k = 0; k < K_COUNT; ++k) {
    for (int s = 0; s < kKindSlots[k]; ++s) g_vtbl[k][s] = kStubs[s];
    set_slot(k, 0, (Fn)obj_query);
    set_slot(k, 1, (Fn)obj_add_ref);
    set_slot(k, 2, (Fn)obj_release);
  }
  /* The environment's slots 3 to 7: creating a controller, creating a response, the version and
     the NewBrowserVersionAvailable pair. */
  set_slot(K_ENVIRONMENT, 3, (Fn)environment_create_controller);
  set_slot(K_ENVIRONMENT, 4, (Fn)environment_create_response);
  set_slot(K_ENVIRONMENT, 5, (Fn)environment_get_version);
  set_slot(K_ENVIRONMENT, 6, (Fn)add_event_6);
  set_slot(K_ENVIRONMENT, 7, (Fn)remove_event_7);

  set_slot(K_CONTROLLER, 3, (Fn)controller_get_is_visible);
  set_slot(K_CONTROLLER, 4, (Fn)controller_put_is_visible);
  set_slot(K_CONTROLLER, 5, (Fn)controller_get_bounds);
  set_slot(K_CONTROLLER, 6, (Fn)controller_put_bounds);
  set_slot(K_CONTROLLER, 7, (Fn)controller_get_zoom);
  set_slot(K_CONTROLLER, 8, (Fn)controller_put_zoom);
  /* Events take two slots each, add_ then remove_, as REMOVE_EVENT relies on. */
  set_slot(K_CONTROLLER, 9, (Fn)add_event_9);
  set_slot(K_CONTROLLER, 10, (Fn)remove_event_10);
  set_slot(K_CONTROLLER, 11, (Fn)controller_set_bounds_and_zoom);
  set_slot(K_CONTROLLER, 12, (Fn)controller_move_focus);
  set_slot(K_CONTROLLER, 13, (Fn)add_event_13);
  set_slot(K_CONTROLLER, 14, (Fn)remove_event_14);
  set_slot(K_CONTROLLER, 15, (Fn)add_event_15);
  set_slot(K_CONTROLLER, 16, (Fn)remove_event_16);
  set_slot(K_CONTROLLER, 17, (Fn)add_event_17);
  set_slot(K_CONTROLLER, 18, (Fn)remove_event_18);
  set_slot(K_CONTROLLER, 19, (Fn)add_event_19);
  set_slot(K_CONTROLLER, 20, (Fn)remove_event_20);
  set_slot(K_CONTROLLER, 21, (Fn)controller_get_parent);
  set_slot(K_CONTROLLER, 22, (Fn)controller_put_parent);
  set_slot(K_CONTROLLER, 23, (Fn)controller_notify_position);
  set_slot(K_CONTROLLER, 24, (Fn)controller_close);
  set_slot(K_CONTROLLER, 25, (Fn)controller_get_webview);

  set_slot(K_WEBVIEW, 3, (Fn)webview_get_settings);
  set_slot(K_WEBVIEW, 4, (Fn)webview_get_source);
  set_slot(K_WEBVIEW, 5, (Fn)webview_navigate);
  set_slot(K_WEBVIEW, 6, (Fn)webview_navigate_to_string);
  set_slot(K_WEBVIEW, 7, (Fn)add_event_7);
  set_slot(K_WEBVIEW, 8, (Fn)remove_event_8);
  set_slot(K_WEBVIEW, 9, (Fn)add_event_9);
  set_slot(K_WEBVIEW, 10, (Fn)remove_event_10);
  set_slot(K_WEBVIEW, 11, (Fn)add_event_11);
  set_slot(K_WEBVIEW, 12, (Fn)remove_event_12);
  set_slot(K_WEBVIEW, 13, (Fn)add_event_13);
  set_slot(K_WEBVIEW, 14, (Fn)remove_event_14);
  set_slot(K_WEBVIEW, 15, (Fn)add_event_15);
  set_slot(K_WEBVIEW, 16, (Fn)remove_event_16);
  set_slot(K_WEBVIEW, 17, (Fn)add_event_17);
  set_slot(K_WEBVIEW, 18, (Fn)remove_event_18);
  set_slot(K_WEBVIEW, 19, (Fn)add_event_19);
  set_slot(K_WEBVIEW, 20, (Fn)remove_event_20);
  set_slot(K_WEBVIEW, 21, (Fn)add_event_21);
  set_slot(K_WEBVIEW, 22, (Fn)remove_event_22);
  set_slot(K_WEBVIEW, 23, (Fn)add_event_23);
  set_slot(K_WEBVIEW, 24, (Fn)remove_event_24);
  set_slot(K_WEBVIEW, 25, (Fn)add_event_25);
  set_slot(K_WEBVIEW, 26, (Fn)remove_event_26);
  set_slot(K_WEBVIEW, 27, (Fn)webview_add_script);
  set_slot(K_WEBVIEW, 28, (Fn)webview_remove_script);
  set_slot(K_WEBVIEW, 29, (Fn)webview_execute_script);
  set_slot(K_WEBVIEW, 31, (Fn)webview_reload);
  set_slot(K_WEBVIEW, 32, (Fn)webview_post_json);
  set_slot(K_WEBVIEW, 33, (Fn)webview_post_string);
  set_slot(K_WEBVIEW, 34, (Fn)add_event_34);
  set_slot(K_WEBVIEW, 35, (Fn)remove_event_35);
  set_slot(K_WEBVIEW, 37, (Fn)webview_get_process_id);
  set_slot(K_WEBVIEW, 38, (Fn)webview_get_can_go_back);
  set_slot(K_WEBVIEW, 39, (Fn)webview_get_can_go_forward);
  set_slot(K_WEBVIEW, 40, (Fn)webview_go_back);
  set_slot(K_WEBVIEW, 41, (Fn)webview_go_forward);
  set_slot(K_WEBVIEW, 43, (Fn)webview_stop);
  set_slot(K_WEBVIEW, 44, (Fn)add_event_44);
  set_slot(K_WEBVIEW, 45, (Fn)remove_event_45);
  set_slot(K_WEBVIEW, 46, (Fn)add_event_46);
  set_slot(K_WEBVIEW, 47, (Fn)remove_event_47);
  set_slot(K_WEBVIEW, 48, (Fn)webview_get_title);
  set_slot(K_WEBVIEW, 51, (Fn)webview_open_dev_tools);
  set_slot(K_WEBVIEW, 52, (Fn)add_event_52);
  set_slot(K_WEBVIEW, 53, (Fn)remove_event_53);
  set_slot(K_WEBVIEW, 54, (Fn)webview_get_full_screen);
  set_slot(K_WEBVIEW, 55, (Fn)add_event_55);
  set_slot(K_WEBVIEW, 56, (Fn)remove_event_56);
  set_slot(K_WEBVIEW, 57, (Fn)webview_add_filter);
  set_slot(K_WEBVIEW, 58, (Fn)webview_remove_filter);
  set_slot(K_WEBVIEW, 59, (Fn)add_event_59);
  set_slot(K_WEBVIEW, 60, (Fn)remove_event_60);

  /* Getter at each odd slot and setter at the next even one, as setting_get and setting_put
     compute. */
  set_slot(K_SETTINGS, 3, (Fn)setting_get_3);
  set_slot(K_SETTINGS, 4, (Fn)setting_put_4);
  set_slot(K_SETTINGS, 5, (Fn)setting_get_5);
  set_slot(K_SETTINGS, 6, (Fn)setting_put_6);
  set_slot(K_SETTINGS, 7, (Fn)setting_get_7);
  set_slot(K_SETTINGS, 8, (Fn)setting_put_8);
  set_slot(K_SETTINGS, 9, (Fn)setting_get_9);
  set_slot(K_SETTINGS, 10, (Fn)setting_put_10);
  set_slot(K_SETTINGS, 11, (Fn)setting_get_11);
  set_slot(K_SETTINGS, 12, (Fn)setting_put_12);
  set_slot(K_SETTINGS, 13, (Fn)setting_get_13);
  set_slot(K_SETTINGS, 14, (Fn)setting_put_14);
  set_slot(K_SETTINGS, 15, (Fn)setting_get_15);
  set_slot(K_SETTINGS, 16, (Fn)setting_put_16);
  set_slot(K_SETTINGS, 17, (Fn)setting_get_17);
  set_slot(K_SETTINGS, 18, (Fn)setting_put_18);
  set_slot(K_SETTINGS, 19, (Fn)setting_get_19);
  set_slot(K_SETTINGS, 20, (Fn)setting_put_20);

  set_slot(K_MESSAGE_ARGS, 3, (Fn)message_get_source);
  set_slot(K_MESSAGE_ARGS, 4, (Fn)message_get_json);
  set_slot(K_MESSAGE_ARGS, 5, (Fn)message_try_get_string);

  set_slot(K_RESOURCE_ARGS, 3, (Fn)resource_args_get_request);
  set_slot(K_RESOURCE_ARGS, 4, (Fn)resource_args_get_response);
  set_slot(K_RESOURCE_ARGS, 5, (Fn)resource_args_put_response);
  set_slot(K_RESOURCE_ARGS, 6, (Fn)resource_args_get_deferral);
  set_slot(K_RESOURCE_ARGS, 7, (Fn)resource_args_get_context);

  set_slot(K_REQUEST, 3, (Fn)request_get_uri);
  set_slot(K_REQUEST, 4, (Fn)request_put_uri);
  set_slot(K_REQUEST, 5, (Fn)request_get_method);
  set_slot(K_REQUEST, 6, (Fn)request_put_method);
  set_slot(K_REQUEST, 7, (Fn)request_get_content);
  set_slot(K_REQUEST, 9, (Fn)request_get_headers);

  set_slot(K_RESPONSE, 3, (Fn)response_get_content);
  set_slot(K_RESPONSE, 4, (Fn)response_put_content);
  set_slot(K_RESPONSE, 5, (Fn)response_get_headers);
  set_slot(K_RESPONSE, 6, (Fn)response_get_status);
  set_slot(K_RESPONSE, 7, (Fn)response_put_status);
  set_slot(K_RESPONSE, 8, (Fn)response_get_reason);
  set_slot(K_RESPONSE, 9, (Fn)response_put_reason);

  /* Request and response header lists use different slots: request lists get at 3 and contains at
     5, response lists append at 3, contains at 4 and get at 5. */
  set_slot(K_REQUEST_HEADERS, 3, (Fn)headers_get);
  set_slot(K_REQUEST_HEADERS, 5, (Fn)headers_contains);
  set_slot(K_REQUEST_HEADERS, 6, (Fn)request_headers_set);
  set_slot(K_REQUEST_HEADERS, 7, (Fn)request_headers_remove);

  set_slot(K_RESPONSE_HEADERS, 3, (Fn)response_headers_append);
  set_slot(K_RESPONSE_HEADERS, 4, (Fn)headers_contains);
  set_slot(K_RESPONSE_HEADERS, 5, (Fn)headers_get);

  set_slot(K_DEFERRAL, 3, (Fn)deferral_complete);

  set_slot(K_NAVIGATION_ARGS, 3, (Fn)navigation_get_success);
  set_slot(K_NAVIGATION_ARGS, 4, (Fn)navigation_get_status);
  set_slot(K_NAVIGATION_ARGS, 5, (Fn)navigation_get_id);
}

/* ---- the exports -------------------------------------------------------------------------- */

typedef struct EnvironmentLater {
  /* The pending completion of environment creation: the handler's reference and the environment. */
  void* handler;
  Environment* environment;
} EnvironmentLater;

static void complete_environment(void* arg) {
  EnvironmentLater* e = arg;
  /* Checked when the completion runs; with "environment" failing, the handler gets E_FAIL and
     NULL. */
  const int fail = failing("environment");
  HRESULT hr = SLOT(e->handler, 3, InvokeResultFn)(e->handler, fail ? E_FAIL : S_OK,
                                                   fail ? NULL : e->environment);
  log_line("environment-completed.Invoke returned %s", hr_name(hr));
  release(e->handler);
  /* Drops the reference added for this completion, leaving the one g_environment keeps. */
  obj_release(&e->environment->base);
  free(e);
}

static HRESULT create_environment(const char* entry, const WCHAR* data_folder, IUnknown* options,
                                  void* handler) {
  /* Stored first, so every line from here on, and every later call, is checked against this
     thread. */
  g_thread = GetCurrentThreadId();
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  HRESULT apt = CoGetApartmentType(&type, &qualifier);
  const char* apartment = FAILED(apt) ? "none"
                          : type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "sta"
                          : type == APTTYPE_MTA ? "mta" : "other";
  PWSTR local = NULL;
  /* The local application data folder is recorded beside the data folder given. */
  SHGetKnownFolderPath(&FOLDERID_LocalAppData, 0, NULL, &local);
  char *folder = esc(data_folder), *local_text = esc(local);
  CoTaskMemFree(local);
  log_line("%s data-folder=%s local-app-data=%s apartment=%s", entry, folder, local_text, apartment);
  free(folder);
  free(local_text);

  probe_options(options);
  /* A missing handler is refused after the options probe but before tables, window or environment
     are made. */
  if (handler == NULL) return E_INVALIDARG;
  probe_handler(handler, &kEnvironmentCompleted, "CreateCoreWebView2EnvironmentCompleted");

  build_tables();
  make_window();
  /* The environment starts with two references: one kept for g_environment, one for the pending
     completion. */
  g_environment = make(K_ENVIRONMENT, sizeof(Environment));
  EnvironmentLater* later = calloc(1, sizeof(EnvironmentLater));
  later->handler = handler;
  later->environment = g_environment;
  ++g_environment->base.refs;
  add_ref(handler);
  post_task(complete_environment, later);
  return S_OK;
}

/* Both values as given, only recorded. */
__declspec(dllexport) HRESULT WINAPI CreateWebViewEnvironmentWithOptionsInternal(
    BOOL check, int runtime_type, LPCWSTR user_data_folder, IUnknown* options, void* handler) {
  log_open();
  char entry[96];
  sprintf(entry, "runtime.CreateWebViewEnvironmentWithOptionsInternal first=%d type=%d", check, runtime_type);
  return create_environment(entry, user_data_folder, options, handler);
}

/* The same, reached as the loader DLL beside the program (this file built as WebView2Loader.dll). */
__declspec(dllexport) HRESULT WINAPI CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browser_folder, LPCWSTR user_data_folder, IUnknown* options, void* handler) {
  log_open();
  char* b = esc(browser_folder);
  /* Room for the fixed text plus the escaped browser folder. */
  char* entry = malloc(strlen(b) + 80);
  sprintf(entry, "loader.CreateCoreWebView2EnvironmentWithOptions browser-folder=%s", b);
  HRESULT hr = create_environment(entry, user_data_folder, options, handler);
  free(entry);
  free(b);
  return hr;
}

/* S_FALSE while any object's count is above zero. */
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) {
  log_open();
  log_line("runtime.DllCanUnloadNow -> %s (live objects %d)", g_live > 0 ? "S_FALSE" : "S_OK", g_live);
  return g_live > 0 ? S_FALSE : S_OK;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  /* Kept for the message window's class. */
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  if (reason == DLL_PROCESS_DETACH && g_log != INVALID_HANDLE_VALUE) {
    g_thread = 0;  /* process exit may come on any thread */
    log_line("runtime.unloaded");
  }
  return TRUE;
}
