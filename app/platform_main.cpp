// The platform's program entry: arguments as UTF-8, and the apartment set-up the platform wants around the UI.
#include <string>
#include <vector>

#include "app/vos_app.h"

#if defined(_WIN32)
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

namespace {
std::string ToUtf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();  // an empty argument stays an empty string
  std::string out(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(ToUtf8(argv[i]));
  LocalFree(argv);
  ozu::PlatformHooks hooks;
  hooks.com_init = [] { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); };
  hooks.com_uninit = [] { CoUninitialize(); };
  return ozu::RunEntry(args, hooks);
}

#else

int main(int argc, char** argv) {
  // argv is UTF-8 already; there is no apartment to set up.
  std::vector<std::string> args(argv + 1, argv + argc);
  return ozu::RunEntry(args, ozu::PlatformHooks{});
}

#endif
