// The form: a top-level window of a class of its own, fixed in size, with the caption, the system
// menu and the minimise button; its controls are child windows placed in the form's units (pixels
// at 96 DPI) scaled to the window's DPI.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "components/win32/ToolkitText.h"

namespace {

constexpr wchar_t kFormClass[] = L"SumveraForm";
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
// Posted by the application's Run: the form takes the foreground once the event loop runs.
constexpr UINT kActivateOnceRunning = WM_APP + 1;
// The form's OnActivate, posted by its WM_ACTIVATE: raised from the message loop.
constexpr UINT kRaiseActivate = WM_APP + 2;

// The forms that exist, oldest first (the program makes one; tests make one after another).
std::vector<TForm::Impl*>& LiveForms() {
  static std::vector<TForm::Impl*> forms;
  return forms;
}

// The program's icon from its resources, at the size that the system asks for; none in programs
// without one (the tests).
HICON ProgramIcon(int size_metric_x, int size_metric_y) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                       GetSystemMetrics(size_metric_x),
                                       GetSystemMetrics(size_metric_y), LR_SHARED));
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXW form_class{};
    form_class.cbSize = sizeof form_class;
    form_class.lpfnWndProc = FormProcedure;
    form_class.hInstance = GetModuleHandleW(nullptr);
    form_class.hIcon = ProgramIcon(SM_CXICON, SM_CYICON);
    form_class.hIconSm = ProgramIcon(SM_CXSMICON, SM_CYSMICON);
    form_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    form_class.lpszClassName = kFormClass;
    return RegisterClassExW(&form_class) != 0;
  }();
  static_cast<void>(registered);
}

// The form whose window is `window`, if it is one of the program's forms.
TForm::Impl* LiveFormOf(HWND window) {
  for (TForm::Impl* form : LiveForms())
    if (form->hwnd == window) return form;
  return nullptr;
}

TForm::Impl* FormOfWindow(HWND window) {
  return reinterpret_cast<TForm::Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* form = static_cast<TForm::Impl*>(create->lpCreateParams);
    form->hwnd = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  TForm::Impl* form = FormOfWindow(window);
  if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->hwnd = nullptr;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return win32::Guarded(0, [&] { return form->Handle(message, wparam, lparam); });
}

// Whether `window` is a child window of the form, its own or the window of a control.
bool IsControlOf(HWND form, HWND window) {
  return window != nullptr && IsChild(form, window);
}

}  // namespace

namespace win32 {

int Scale(int value, UINT dpi) {
  return MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

HWND MainWindow() {
  const auto& forms = LiveForms();
  for (auto form = forms.rbegin(); form != forms.rend(); ++form)
    if ((*form)->hwnd != nullptr) return (*form)->hwnd;
  return nullptr;
}

bool IsFormWindow(HWND window) {
  return window != nullptr && LiveFormOf(window) != nullptr;
}

void WhenShown(HWND window, std::function<void()> work) {
  TForm::Impl* form = window != nullptr ? LiveFormOf(GetAncestor(window, GA_ROOT)) : nullptr;
  if (form == nullptr || form->shown) {
    work();
    return;
  }
  form->after_shown.emplace_back(window, std::move(work));
}

void PostActivateOnceRunning(TForm& form) {
  if (form.Handle().hwnd != nullptr) PostMessageW(form.Handle().hwnd, kActivateOnceRunning, 0, 0);
}

}  // namespace win32

TForm::Impl::Impl(TForm& owner_form) : owner(owner_form) {
  RegisterFormClass();
  // The window procedure sets hwnd as the window is made.
  CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd == nullptr)
    throw std::runtime_error("The window cannot be created (error " +
                             std::to_string(GetLastError()) + ").");
  LiveForms().push_back(this);
  dpi = GetDpiForWindow(hwnd);
  if (dpi == 0) dpi = USER_DEFAULT_SCREEN_DPI;
  font = win32::CreateWindowFont(dpi);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
}

TForm::Impl::~Impl() {
  // Destroyed without closing: the program does not end for it (tests make one form after
  // another).
  if (hwnd != nullptr) DestroyWindow(hwnd);
  auto& forms = LiveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

void TForm::Impl::FinishShowing() {
  if (shown || hwnd == nullptr) return;
  shown = true;
  const auto held = std::move(after_shown);
  after_shown.clear();
  for (const auto& [window, work] : held)
    if (IsWindow(window) && GetAncestor(window, GA_ROOT) == hwnd) work();
}

void TForm::Impl::SizeFrameToClient() {
  if (hwnd == nullptr) return;
  RECT frame{0, 0, win32::Scale(client.cx, dpi), win32::Scale(client.cy, dpi)};
  AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, kFormExStyle, dpi);
  SetWindowPos(hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Impl::ApplyDpi(UINT new_dpi, const RECT* suggested) {
  dpi = new_dpi;
  win32::UniqueFont old_font = std::move(font);
  font = win32::CreateWindowFont(dpi);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  if (suggested != nullptr)
    SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SizeFrameToClient();
  for (TWinControl::Impl* control : controls) control->ApplyBoundsAndFont();
  // The controls hold the new font now; the old one may go.
  old_font.reset();
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT TForm::Impl::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        // The control with the focus gets it back when the window is active again.
        const HWND focused = GetFocus();
        if (IsControlOf(hwnd, focused)) focus = focused;
        return 0;
      }
      if (HIWORD(wparam) == 0) {  // not minimised
        if (IsControlOf(hwnd, focus) && IsWindowEnabled(focus)) {
          SetFocus(focus);
        } else if (const HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE)) {
          SetFocus(first);
        } else {
          SetFocus(hwnd);
        }
        // The handler may run long and handle messages itself (the first analysis); the
        // activation may come within the handling of a display event, where a close that came
        // meanwhile would wait for the handler. It runs from the message loop instead.
        PostMessageW(hwnd, kRaiseActivate, 0, 0);
      }
      return 0;
    case kRaiseActivate:
      if (owner.OnActivate) owner.OnActivate();
      return 0;
    case WM_SETFOCUS:
      // The window itself has the focus (after it was restored): its control takes it.
      if (IsControlOf(hwnd, focus) && IsWindowEnabled(focus)) SetFocus(focus);
      return 0;
    case kActivateOnceRunning:
      if (IsIconic(hwnd) == FALSE && GetActiveWindow() != hwnd) SetForegroundWindow(hwnd);
      return 0;
    case WM_COMMAND:
      if (lparam != 0) {
        TWinControl::Impl* control = win32::ControlOfWindow(reinterpret_cast<HWND>(lparam));
        if (control != nullptr && control->command) control->command(HIWORD(wparam));
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The read-only report asks here for its colours: the colours of tooltips.
      TWinControl::Impl* control = win32::ControlOfWindow(reinterpret_cast<HWND>(lparam));
      if (control != nullptr && control->kind == win32::ControlKind::kMemo) {
        const auto device = reinterpret_cast<HDC>(wparam);
        SetTextColor(device, GetSysColor(COLOR_INFOTEXT));
        SetBkColor(device, GetSysColor(COLOR_INFOBK));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
      }
      break;
    }
    case WM_DPICHANGED:
      ApplyDpi(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_CLOSE: {
      // The user's close and Close() alike: OnClose, the window goes, and the program ends once
      // the handler that is running (if any) has returned to the event loop.
      const HWND window = hwnd;
      win32::Guarded(0, [&] {
        if (owner.OnClose) owner.OnClose();
        return 0;
      });
      DestroyWindow(window);
      PostQuitMessage(0);
      return 0;
    }
    case WM_DESTROY:
      caption_at_end = win32::WindowText(hwnd);
      win32::ClearAccessibleTexts(hwnd);
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TForm::TForm() : impl_(std::make_unique<Impl>(*this)) {}

TForm::~TForm() = default;

std::string TForm::Caption() const {
  return win32::FromWide(impl_->hwnd != nullptr ? win32::WindowText(impl_->hwnd)
                                                : impl_->caption_at_end);
}

void TForm::SetCaption(const std::string& Value) {
  if (impl_->hwnd != nullptr) SetWindowTextW(impl_->hwnd, win32::ToWide(Value).c_str());
}

void TForm::SetClientSize(int Width, int Height) {
  impl_->client = SIZE{Width, Height};
  impl_->SizeFrameToClient();
}

TPoint TForm::Position() const {
  RECT frame{};
  if (impl_->hwnd == nullptr || !GetWindowRect(impl_->hwnd, &frame)) return {};
  return {frame.left, frame.top};
}

void TForm::SetPosition(TPoint Value) {
  if (impl_->hwnd != nullptr)
    SetWindowPos(impl_->hwnd, nullptr, Value.X, Value.Y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
  if (impl_->hwnd == nullptr) return;
  ShowWindow(impl_->hwnd, SW_SHOW);
  UpdateWindow(impl_->hwnd);
  impl_->FinishShowing();
}

void TForm::Close() {
  if (impl_->hwnd != nullptr) SendMessageW(impl_->hwnd, WM_CLOSE, 0, 0);
}

void TForm::BringToFront() {
  if (impl_->hwnd == nullptr) return;
  if (IsIconic(impl_->hwnd)) ShowWindow(impl_->hwnd, SW_RESTORE);
  SetForegroundWindow(impl_->hwnd);
}

void TForm::Update() {
  if (impl_->hwnd != nullptr)
    RedrawWindow(impl_->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

namespace {

// Puts `window` right after `after` in the z-order of its siblings (first for HWND_TOP).
void PlaceAfter(HWND window, HWND after) {
  SetWindowPos(window, after, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void SetTabStop(HWND window, bool stop) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR wanted = stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP};
  if (wanted != style) SetWindowLongPtrW(window, GWL_STYLE, wanted);
}

}  // namespace

namespace win32 {

// A label sits right before the control that it names, so that its accelerator, which moves the
// focus to the next control, finds that one.
void PlaceLabelBefore(HWND label, HWND control) {
  if (label == nullptr || control == nullptr) return;
  const HWND before = GetWindow(control, GW_HWNDPREV);
  if (before == label) return;
  PlaceAfter(label, before != nullptr ? before : HWND_TOP);
}

}  // namespace win32

void TForm::SetTabOrder(std::initializer_list<TWinControl*> Controls) {
  // The dialog keys go through the controls with WS_TABSTOP in the z-order of the windows.
  HWND after = HWND_TOP;
  std::vector<HWND> ordered;
  for (TWinControl* control : Controls) {
    const HWND window = control->Handle().hwnd;
    if (window == nullptr) continue;
    PlaceAfter(window, after);
    SetTabStop(window, true);
    ordered.push_back(window);
    after = window;
  }
  for (TWinControl::Impl* control : impl_->controls) {
    if (control->hwnd == nullptr) continue;
    if (std::find(ordered.begin(), ordered.end(), control->hwnd) == ordered.end())
      SetTabStop(control->hwnd, false);
  }
  for (TWinControl::Impl* control : impl_->controls) {
    if (control->kind == win32::ControlKind::kLabel && control->focus_control != nullptr)
      win32::PlaceLabelBefore(control->hwnd, control->focus_control->Handle().hwnd);
  }
}

void TForm::SetAccessibleDescription(const std::string& Description) {
  if (impl_->hwnd != nullptr) win32::SetAccessibleDescription(impl_->hwnd, Description);
}
