// The window-test driver on the Win32 widget set: keys, characters, clicks and drops reach the
// controls through the same message path that the user's input takes (the event loop's dialog
// keys, translation and dispatch; the shell's WM_DROPFILES), and the system's message boxes are
// found among the thread's windows while their own modal loop runs.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "components/win32/ToolkitText.h"
#include "tests/support/CrLfLines.h"
#include "tests/support/WindowDriver.h"

namespace {

// Timers fire every few milliseconds, from every event loop of the thread (the main loop, nested
// event processing, the modal loop of a message box).
constexpr UINT kTimerPeriod = USER_TIMER_MINIMUM;

// Handles the waiting events as the main loop would. A quit that a closed form left is taken out
// of the queue: the test program goes on to its next test.
void HandleWaitingEvents() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    win32::DispatchLoopMessage(message);
  }
  win32::NotifyEventTurn();
}

void ReportFailureOfTimerWork(const char* what) noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      ADD_FAILURE() << what << ": " << error.what();
    } catch (...) {
      ADD_FAILURE() << what << ": an exception";
    }
  } catch (...) {
  }
}

}  // namespace

void StartWidgetSetForTests(int& argc, char** argv) {
  static const auto application = std::make_unique<TApplication>(argc, argv);
  static_cast<void>(application);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    HandleWaitingEvents();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

bool ShowAndWaitForWindow(TForm& form) {
  form.Show();
  form.BringToFront();
  const HWND window = form.Handle().hwnd;
  return window != nullptr && WaitUntil([window] {
           return IsWindowVisible(window) && GetForegroundWindow() == window &&
                  GetActiveWindow() == window;
         });
}

// RepeatingAction: a thread timer whose procedure runs the action; the thread's running actions
// are found by their timer.

struct RepeatingAction::Impl {
  std::function<bool()> action;
  UINT_PTR timer = 0;
  bool running = false;
  bool finished = false;
};

namespace {

thread_local std::map<UINT_PTR, RepeatingAction::Impl*> repeating_actions;

void CALLBACK RunRepeatingAction(HWND /*window*/, UINT /*message*/, UINT_PTR timer,
                                 DWORD /*time*/) {
  const auto found = repeating_actions.find(timer);
  if (found == repeating_actions.end()) return;
  RepeatingAction::Impl& action = *found->second;
  // The action may itself run an event loop (a click that opens a box): no second run inside it.
  if (action.running || action.finished) return;
  action.running = true;
  try {
    action.finished = action.action();
  } catch (...) {
    ReportFailureOfTimerWork("RepeatingAction");
    action.finished = true;
  }
  action.running = false;
  if (action.finished) KillTimer(nullptr, timer);
}

}  // namespace

RepeatingAction::RepeatingAction(std::function<bool()> action) : impl_(std::make_unique<Impl>()) {
  impl_->action = std::move(action);
  impl_->timer = SetTimer(nullptr, 0, kTimerPeriod, RunRepeatingAction);
  repeating_actions[impl_->timer] = impl_.get();
}

RepeatingAction::~RepeatingAction() {
  KillTimer(nullptr, impl_->timer);
  repeating_actions.erase(impl_->timer);
}

// EventTurnProbe: a listener of the widget set's turns of event handling.

struct EventTurnProbe::Impl {};

EventTurnProbe::EventTurnProbe(std::function<void()> turn) : impl_(std::make_unique<Impl>()) {
  win32::AddEventTurnListener(impl_.get(), std::move(turn));
}

EventTurnProbe::~EventTurnProbe() {
  win32::RemoveEventTurnListener(impl_.get());
}

// ModalBoxAnswerer: a thread timer looks for the system's message boxes (dialog class "#32770")
// among the windows of this thread, records each and presses its OK button.

struct ModalBoxAnswerer::Impl {
  UINT_PTR timer = 0;
  std::vector<RecordedBox> boxes;
  std::function<void(const RecordedBox&)> observer;
  std::set<HWND> answered;

  void Poll();
};

namespace {

thread_local std::map<UINT_PTR, ModalBoxAnswerer::Impl*> box_answerers;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

BOOL CALLBACK CollectMessageBox(HWND window, LPARAM boxes) {
  if (IsWindowVisible(window) && ClassOf(window) == L"#32770")
    reinterpret_cast<std::vector<HWND>*>(boxes)->push_back(window);
  return TRUE;
}

// The icon that a box shows: the picture of its icon control (a STATIC with SS_ICON).
BOOL CALLBACK FindIconControl(HWND child, LPARAM icon) {
  const auto style = GetWindowLongPtrW(child, GWL_STYLE);
  if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HICON*>(icon) =
        reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    return FALSE;
  }
  return TRUE;
}

// The icon's picture as pixels, drawn on white at its own size.
std::vector<std::uint32_t> PixelsOf(HICON icon, int size) {
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC device = CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = CreateDIBSection(device, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> pixels;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ previous = SelectObject(device, bitmap);
    const RECT area{0, 0, size, size};
    FillRect(device, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(device, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    pixels.assign(static_cast<const std::uint32_t*>(bits),
                  static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(size) * size);
    SelectObject(device, previous);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  DeleteDC(device);
  return pixels;
}

int IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return GetSystemMetrics(SM_CXICON);
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return bitmap.bmWidth > 0 ? bitmap.bmWidth : GetSystemMetrics(SM_CXICON);
}

// Whether the box's icon is the system's icon `id`: the same shared icon, or the same picture
// (a box may load the system's icon at a size of its own).
bool ShowsSystemIcon(HICON shown, LPCWSTR id) {
  if (shown == nullptr) return false;
  if (shown == LoadIconW(nullptr, id)) return true;
  const int size = IconSize(shown);
  // The system's icons are also its OEM images, of the same numbers, at any size.
  const auto system = static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, size, size, 0));
  if (system == nullptr) return false;
  const bool same = PixelsOf(shown, size) == PixelsOf(system, size);
  DestroyIcon(system);
  return same;
}

std::string WithoutAccelerator(const std::wstring& caption) {
  std::wstring plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;  // "&&" is one '&'
    plain.push_back(caption[i]);
  }
  return win32::FromWide(plain);
}

std::string WithLineFeeds(const std::wstring& text) {
  std::wstring lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    lines.push_back(text[i]);
  }
  return win32::FromWide(lines);
}

RecordedBox Record(HWND box) {
  RecordedBox record;
  record.caption = win32::FromWide(win32::WindowText(box));
  if (const HWND text = GetDlgItem(box, 0xFFFF))
    record.text = WithLineFeeds(win32::WindowText(text));
  HICON icon = nullptr;
  EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&icon));
  if (ShowsSystemIcon(icon, IDI_ERROR)) {
    record.error = true;
  } else if (ShowsSystemIcon(icon, IDI_WARNING)) {
    record.type = TMsgDlgType::mtWarning;
  } else if (ShowsSystemIcon(icon, IDI_INFORMATION)) {
    record.type = TMsgDlgType::mtInformation;
  } else {
    ADD_FAILURE() << "A box with none of the information, warning and error icons: \""
                  << record.caption << "\": " << record.text;
  }
  RECT frame{};
  GetWindowRect(box, &frame);
  record.position = TPoint{frame.left, frame.top};
  if (const HWND ok = GetDlgItem(box, IDOK))
    record.button_text = WithoutAccelerator(win32::WindowText(ok));
  return record;
}

void CALLBACK PollForBoxes(HWND /*window*/, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
  const auto found = box_answerers.find(timer);
  if (found != box_answerers.end()) found->second->Poll();
}

}  // namespace

void ModalBoxAnswerer::Impl::Poll() {
  // Boxes that have gone leave the list of answered ones (their handles may come again).
  for (auto box = answered.begin(); box != answered.end();)
    box = IsWindow(*box) ? std::next(box) : answered.erase(box);
  std::vector<HWND> open;
  EnumThreadWindows(GetCurrentThreadId(), CollectMessageBox, reinterpret_cast<LPARAM>(&open));
  for (const HWND box : open) {
    if (!answered.insert(box).second) continue;
    boxes.push_back(Record(box));
    if (observer) {
      try {
        observer(boxes.back());
      } catch (...) {
        ReportFailureOfTimerWork("The observer of a message box");
      }
    }
    const HWND ok = GetDlgItem(box, IDOK);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  }
}

ModalBoxAnswerer::ModalBoxAnswerer() : impl_(std::make_unique<Impl>()) {
  impl_->timer = SetTimer(nullptr, 0, kTimerPeriod, PollForBoxes);
  box_answerers[impl_->timer] = impl_.get();
}

ModalBoxAnswerer::~ModalBoxAnswerer() {
  KillTimer(nullptr, impl_->timer);
  box_answerers.erase(impl_->timer);
}

const std::vector<RecordedBox>& ModalBoxAnswerer::boxes() const {
  return impl_->boxes;
}

void ModalBoxAnswerer::clear() {
  impl_->boxes.clear();
}

void ModalBoxAnswerer::SetObserver(std::function<void(const RecordedBox&)> observer) {
  impl_->observer = std::move(observer);
}

// Drops: the shell's drop handle is a DROPFILES header and the names, wide, each ended by a NUL,
// the list by one more, in movable global memory that the receiver frees with DragFinish.

namespace {

struct GlobalFreeDeleter {
  void operator()(void* memory) const { GlobalFree(memory); }
};

// The shell delivers drops only to a window that is registered (DragAcceptFiles), shown and
// enabled: WindowFromPoint does not find hidden or disabled windows.
bool TakesDrops(HWND window) {
  return window != nullptr && IsWindowVisible(window) && IsWindowEnabled(window) &&
         (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

}  // namespace

bool DropFiles(TWinControl& control, const std::vector<std::string>& paths) {
  const HWND window = control.Handle().hwnd;
  if (!TakesDrops(window)) return false;
  std::wstring names;
  for (const std::string& path : paths) {
    names += win32::ToWide(path);
    names.push_back(L'\0');
  }
  names.push_back(L'\0');
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  std::unique_ptr<void, GlobalFreeDeleter> memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
  if (memory == nullptr) return false;
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory.get()));
  if (header == nullptr) return false;
  RECT client{};
  GetClientRect(window, &client);
  header->pFiles = sizeof(DROPFILES);
  header->pt = POINT{client.right / 2, client.bottom / 2};
  header->fNC = FALSE;
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory.get());
  // The receiver's DragFinish frees the handle.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory.release()), 0);
  return true;
}

// Keys: the keyboard's state is set for the press (Ctrl held or not), the key messages are posted
// to the control, and the loop's own handling takes them from the queue.

namespace {

class KeyboardStateScope {
 public:
  explicit KeyboardStateScope(bool ctrl) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::memcpy(state, saved_, sizeof state);
    const BYTE down = ctrl ? 0x80 : 0x00;
    state[VK_CONTROL] = down;
    state[VK_LCONTROL] = down;
    state[VK_RCONTROL] = 0;
    state[VK_MENU] = state[VK_LMENU] = state[VK_RMENU] = 0;
    state[VK_SHIFT] = state[VK_LSHIFT] = state[VK_RSHIFT] = 0;
    SetKeyboardState(state);
  }
  ~KeyboardStateScope() { SetKeyboardState(saved_); }
  KeyboardStateScope(const KeyboardStateScope&) = delete;
  KeyboardStateScope& operator=(const KeyboardStateScope&) = delete;

 private:
  BYTE saved_[256] = {};
};

UINT VirtualKeyOf(char32_t key) {
  if ((key >= U'A' && key <= U'Z') || (key >= U'0' && key <= U'9')) return key;
  if (key >= U'a' && key <= U'z') return key - U'a' + U'A';
  switch (key) {
    case U'\t':
      return VK_TAB;
    case U'\r':
    case U'\n':
      return VK_RETURN;
    case 0x1B:
      return VK_ESCAPE;
    case U' ':
      return VK_SPACE;
    default:
      break;
  }
  const SHORT scan = key < 0x10000 ? VkKeyScanW(static_cast<wchar_t>(key)) : -1;
  return scan == -1 ? 0 : LOBYTE(scan);
}

LPARAM KeyMessageData(UINT virtual_key, bool up) {
  const UINT scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
  LPARAM data = 1 | static_cast<LPARAM>(scan << 16);
  if (up) data |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return data;
}

}  // namespace

void PressKey(TWinControl& control, const TKeyPress& key) {
  control.SetFocus();
  const HWND window = control.Handle().hwnd;
  const UINT virtual_key = VirtualKeyOf(key.Key);
  if (window == nullptr || virtual_key == 0) return;
  const KeyboardStateScope keyboard(key.Ctrl);
  PostMessageW(window, WM_KEYDOWN, virtual_key, KeyMessageData(virtual_key, false));
  ProcessMessages();  // the key, then the character that its translation queued
  PostMessageW(window, WM_KEYUP, virtual_key, KeyMessageData(virtual_key, true));
  ProcessMessages();
}

void TypeText(TWinControl& control, const std::string& text) {
  control.SetFocus();
  const HWND window = control.Handle().hwnd;
  if (window == nullptr) return;
  for (const wchar_t unit : win32::ToWide(text)) {
    PostMessageW(window, WM_CHAR, static_cast<WPARAM>(unit), 1);
    ProcessMessages();
  }
}

void ClickWithMouse(TButton& button) {
  const HWND window = button.Handle().hwnd;
  if (window == nullptr || !IsWindowVisible(window)) return;
  // A mouse reaches no button that is disabled, nor any of a window that a modal box blocks.
  const HWND form = GetAncestor(window, GA_ROOT);
  if (!IsWindowEnabled(window) || !IsWindowEnabled(form)) return;
  SendMessageW(window, BM_CLICK, 0, 0);
}

bool ShowsBusyCursor(const TMemo& memo) {
  const HWND window = memo.Handle().hwnd;
  if (window == nullptr) return false;
  // The pointer over the report's text: what the report sets as the cursor then.
  SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return GetCursor() == LoadCursorW(nullptr, IDC_WAIT);
}

namespace {

// The selected part of an edit control's text.
std::string SelectionOf(HWND window) {
  if (window == nullptr) return {};
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = win32::WindowText(window);
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::clamp<DWORD>(end, start, static_cast<DWORD>(text.size()));
  return win32::FromWide(std::wstring_view(text).substr(start, end - start));
}

}  // namespace

std::string SelectedText(const TMemo& memo) {
  // The report's window holds its lines joined with CR LF, as TMemo::Text does.
  return SelectionOf(memo.Handle().hwnd);
}

std::string SelectedText(const TEdit& edit) {
  return SelectionOf(edit.Handle().hwnd);
}

std::vector<std::string> ShownLines(const TMemo& memo) {
  const HWND window = memo.Handle().hwnd;
  return window != nullptr ? CrLfLines(win32::FromWide(win32::WindowText(window)))
                           : std::vector<std::string>();
}

int ShownPosition(const TProgressBar& bar) {
  const HWND window = bar.Handle().hwnd;
  return window != nullptr ? static_cast<int>(SendMessageW(window, PBM_GETPOS, 0, 0)) : 0;
}

void Click(TButton& button) {
  if (button.Enabled() && button.OnClick) button.OnClick();
}

std::string CaptionOf(const TLabel& label) {
  return win32::ControlText(label.Handle());
}

std::string CaptionOf(const TButton& button) {
  return win32::ControlText(button.Handle());
}

bool NamesControl(const TLabel& label, const TWinControl& control) {
  return label.Handle().focus_control == &control;
}

bool HasFocus(const TWinControl& control) {
  return control.Handle().hwnd != nullptr && GetFocus() == control.Handle().hwnd;
}

int WidthOf(const TWinControl& control) {
  return control.Handle().bounds.right - control.Handle().bounds.left;
}

int HeightOf(const TWinControl& control) {
  return control.Handle().bounds.bottom - control.Handle().bounds.top;
}

bool IsShown(const TForm& form) {
  return form.Handle().hwnd != nullptr && IsWindowVisible(form.Handle().hwnd);
}

std::string ClipboardText() {
  return win32::ClipboardText();
}
