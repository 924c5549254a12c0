// A DLL that leaves a file "<its own path>.loaded" when a process loads it: planted where a
// configuration file or a module name could make OpenSSL load it, it shows whether that happened.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 16];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  lstrcpyW(path + length, L".loaded");
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}

// What OpenSSL looks up in a provider module and in an engine; never reached when nothing loads.
extern "C" __declspec(dllexport) int OSSL_provider_init(const void*, const void*, const void**,
                                                        void**) {
  return 0;
}
extern "C" __declspec(dllexport) int bind_engine(void*, const char*, const void*) { return 0; }
extern "C" __declspec(dllexport) unsigned long v_check(unsigned long) { return 0; }
