// The least that any Windows program's first window costs: a bare top-level window of the program's
// size (a class of its own, CreateWindowExW, ShowWindow, UpdateWindow), nothing else. The
// whole-program benchmark starts it beside the program and times its window the same way, so that
// the program's window time is read against what the system itself takes on the same machine at
// the same moment (under Wine, most of it is the start of Wine's desktop process).
//
// With --busy, a thread of its own keeps one core busy from the first moment, as the hashing of the
// program's command-line file does: what the same bare window costs beside it.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

std::atomic<bool> ending{false};

// Arithmetic alone, no memory: a core kept busy, and nothing else shared with the window's work.
void KeepOneCoreBusy() {
  volatile unsigned long long state = 1;
  while (!ending.load(std::memory_order_relaxed))
    for (int step = 0; step < 100000; ++step) state = state * 6364136223846793005ULL + 1;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char* argv[]) {
  std::thread busy;
  if (argc > 1 && std::strcmp(argv[1], "--busy") == 0) busy = std::thread(KeepOneCoreBusy);

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProcedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = L"SumveraWindowFloor";
  RegisterClassW(&window_class);
  // The program's window: its style, and 489 by 297 pixels inside the frame.
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame{0, 0, 489, 297};
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  const HWND window = CreateWindowExW(0, window_class.lpszClassName, L"window floor", kStyle, 0, 0,
                                      frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                      nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);

  ending = true;
  if (busy.joinable()) busy.join();
  return 0;
}
