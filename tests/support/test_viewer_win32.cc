// The stand-in viewer on Windows. Started normally it appends its arguments
// to the file named by VORN_TEST_VIEWER_LOG. With --serve it creates a
// window, writes the window's handle into the existing hand-over block, and
// on WM_USER appends the path the block then holds and exits; after ten
// seconds without the message it gives up (exit code 3).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kBlock = "Plox<->Quorlith File Mapping";
constexpr UINT_PTR kGiveUpTimer = 1;
unsigned char* g_block = nullptr;
int g_exitCode = 3;

void Log(const std::string& line) {
  const char* log = std::getenv("VORN_TEST_VIEWER_LOG");
  if (log == nullptr) return;
  if (FILE* f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      Log(std::string("told ") + reinterpret_cast<const char*>(g_block + 4));
      g_exitCode = 0;
      DestroyWindow(window);
      return 0;
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g_exitCode);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int Serve(HINSTANCE instance) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kBlock);
  if (mapping == nullptr) return 2;
  g_block = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 265));
  if (g_block == nullptr) return 2;

  WNDCLASSA cls{};
  cls.lpfnWndProc = ViewerProc;
  cls.hInstance = instance;
  cls.lpszClassName = "VornTestViewer";
  if (RegisterClassA(&cls) == 0) return 4;
  HWND window = CreateWindowA(cls.lpszClassName, "Test viewer", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 200,
                              100, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 4;
  SetTimer(window, kGiveUpTimer, 10000, nullptr);

  // Window handles keep their meaning in 32 bits, which is what the block holds.
  const uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  std::memcpy(g_block, &handle, sizeof handle);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  UnmapViewOfFile(g_block);
  CloseHandle(mapping);
  return static_cast<int>(msg.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc > 1 && std::strcmp(__argv[1], "--serve") == 0) return Serve(instance);
  std::string line = "started";
  for (int i = 1; i < __argc; ++i) line += std::string(" [") + __argv[i] + "]";
  Log(line);
  return 0;
}
