// The application object, its event loops, the clipboard and the error box.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"
#include "platform/Process.h"

namespace {

// The window's controls at the screen's own resolution on every monitor, rather than a bitmap
// stretched by the system. A manifest that says so already makes these calls fail, which is fine.
void BecomeDpiAware() {
  for (const DPI_AWARENESS_CONTEXT context :
       {DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE}) {
    if (SetProcessDpiAwarenessContext(context)) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // set already
  }
}

// Common Controls 6 (through the program's manifest): its standard classes and the progress bar,
// loaded at this first call (cmake/DelayLoad.cmake) so that the program's start does not wait.
void StartCommonControls() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  InitCommonControlsEx(&controls);
}

// The desktop, asked for on a thread of its own ahead of the first window (PrepareDesktop): where
// the first window waits for the desktop to start (under Wine), that wait overlaps main's start.
class DesktopRequest {
 public:
  DesktopRequest() = default;
  ~DesktopRequest() { Wait(); }
  DesktopRequest(const DesktopRequest&) = delete;
  DesktopRequest& operator=(const DesktopRequest&) = delete;

  void Begin() {
    if (!thread_.joinable()) thread_ = std::thread([] { GetDesktopWindow(); });
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

DesktopRequest& TheDesktopRequest() {
  static DesktopRequest request;
  return request;
}

}  // namespace

struct TApplication::Impl {
  Impl() {
    // Two threads that start the desktop process at once would start two: the first window is
    // made once the request has been answered.
    TheDesktopRequest().Wait();
    BecomeDpiAware();
    StartCommonControls();
    if (current == nullptr) current = this;
  }
  ~Impl() {
    if (current == this) current = nullptr;
    if (com_started) CoUninitialize();
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The accessibility annotations are COM objects of this thread: its apartment starts with the
  // first of them, once the window has shown (its libraries are not loaded before), and ends with
  // the application object.
  void StartCom() {
    if (com_tried) return;
    com_tried = true;
    com_started = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  }

  static thread_local Impl* current;  // the application object of this thread
  bool com_tried = false;
  bool com_started = false;
};

thread_local TApplication::Impl* TApplication::Impl::current = nullptr;

void win32::StartComApartment() {
  if (TApplication::Impl::current != nullptr) TApplication::Impl::current->StartCom();
}

TApplication::TApplication(int& /*argc*/, char** /*argv*/) : impl_(std::make_unique<Impl>()) {}

void TApplication::PrepareDesktop() {
  TheDesktopRequest().Begin();
}

std::chrono::milliseconds TApplication::HeadStartDelay() {
  // The first window may wait long for the desktop to start (under Wine it does): the hashing
  // begins at once.
  return std::chrono::milliseconds(0);
}

TApplication::~TApplication() = default;

std::vector<std::string> TApplication::Arguments() const {
  return platform::CommandLine(0, nullptr);
}

void TApplication::Run(TForm& MainForm) {
  const HWND window = MainForm.Handle().hwnd;
  if (window == nullptr) return;
  // Shown now, activated once the loop runs: the first activation starts the analysis of the
  // file named on the command line, which belongs in the loop, not in the showing.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
  MainForm.Handle().FinishShowing();
  win32::PostActivateOnceRunning(MainForm);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    win32::DispatchLoopMessage(message);
    win32::NotifyEventTurn();
  }
}

namespace {

thread_local std::vector<std::pair<const void*, std::function<void()>>> event_turn_listeners;

}  // namespace

void win32::AddEventTurnListener(const void* key, std::function<void()> listener) {
  event_turn_listeners.emplace_back(key, std::move(listener));
}

void win32::RemoveEventTurnListener(const void* key) {
  auto& listeners = event_turn_listeners;
  listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                 [key](const auto& listener) { return listener.first == key; }),
                  listeners.end());
}

void win32::NotifyEventTurn() {
  if (event_turn_listeners.empty()) return;
  // A listener may come or go during the call.
  const auto listeners = event_turn_listeners;
  for (const auto& listener : listeners) listener.second();
}

void win32::DispatchLoopMessage(MSG& message) {
  const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (IsFormWindow(root) && IsDialogMessageW(root, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void ProcessMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The window was closed: the quit is left for the main loop, which the handler that
      // called here returns to.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    win32::DispatchLoopMessage(message);
  }
  win32::NotifyEventTurn();
}

// The clipboard

namespace {

// The clipboard while it is open; busy with another program, it is tried a few more times.
class OpenedClipboard {
 public:
  OpenedClipboard() {
    for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
      open_ = OpenClipboard(win32::MainWindow()) != FALSE;
      if (!open_) Sleep(20);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  explicit operator bool() const { return open_; }

 private:
  bool open_ = false;
};

// Global memory until the clipboard takes it over.
struct GlobalFreeDeleter {
  void operator()(void* memory) const { GlobalFree(memory); }
};
using UniqueGlobal = std::unique_ptr<void, GlobalFreeDeleter>;

class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) : memory_(memory), data_(GlobalLock(memory)) {}
  ~GlobalLockScope() {
    if (data_ != nullptr) GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL memory_;
  void* data_;
};

}  // namespace

void SetClipboardText(const std::string& Text) {
  const std::wstring text = win32::ToWide(Text);
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (memory == nullptr) return;
  {
    const GlobalLockScope lock(memory.get());
    if (lock.data() == nullptr) return;
    std::memcpy(lock.data(), text.c_str(), bytes);
  }
  const OpenedClipboard clipboard;
  if (!clipboard || !EmptyClipboard()) return;
  // The clipboard owns the memory once it has taken it.
  if (SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr)
    static_cast<void>(memory.release());
}

std::string win32::ClipboardText() {
  const OpenedClipboard clipboard;
  if (!clipboard) return {};
  const HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return {};
  const GlobalLockScope lock(data);
  if (lock.data() == nullptr) return {};
  // Text on the clipboard need not end where its memory ends: up to the first NUL, within it.
  const std::size_t units = GlobalSize(data) / sizeof(wchar_t);
  const auto* text = static_cast<const wchar_t*>(lock.data());
  return win32::FromWide(std::wstring_view(text, wcsnlen(text, units)));
}

// Errors

void widgetset::ShowErrorBox(const std::string& caption, const std::string& text) {
  // Modal over the program's active window, or over the whole program when it has none.
  const HWND owner = GetActiveWindow();
  MessageBoxW(owner, win32::ToWide(text).c_str(), win32::ToWide(caption).c_str(),
              MB_OK | MB_ICONERROR | (owner == nullptr ? MB_TASKMODAL : 0));
}
