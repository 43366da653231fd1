// The controls: child windows of the system's classes STATIC, EDIT, BUTTON and msctls_progress32,
// each with a subclass procedure of ours for its keys, its cursor and its end.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <stdexcept>

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"

namespace {

constexpr UINT_PTR kControlSubclass = 1;
constexpr wchar_t kControlProperty[] = L"Sumvera.Control";

struct WindowSpec {
  const wchar_t* window_class;
  DWORD style;
  DWORD ex_style;
};

WindowSpec SpecOf(win32::ControlKind kind) {
  constexpr DWORD child = WS_CHILD | WS_VISIBLE;
  switch (kind) {
    case win32::ControlKind::kLabel:
      // One line; '&' marks the accelerator as in a button's caption.
      return {L"STATIC", child | SS_LEFTNOWORDWRAP, 0};
    case win32::ControlKind::kEdit:
      return {L"EDIT", child | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case win32::ControlKind::kMemo:
      return {L"EDIT",
              child | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_READONLY |
                  ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL,
              WS_EX_CLIENTEDGE};
    case win32::ControlKind::kButton:
      return {L"BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, 0};
    case win32::ControlKind::kProgressBar:
      return {PROGRESS_CLASSW, child, 0};
  }
  return {L"STATIC", child, 0};
}

bool IsTextField(win32::ControlKind kind) {
  return kind == win32::ControlKind::kEdit || kind == win32::ControlKind::kMemo;
}

// The key as the form's handlers see it: the letter and digit keys (the keypad's too) as their
// upper-case characters, Tab as '\t', every other key that stands for a printable character as
// that character (unshifted), and the keys that stand for none (Enter, Esc, arrows, function
// keys, dead keys) as 0.
char32_t KeyOf(WPARAM virtual_key) {
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9'))
    return static_cast<char32_t>(virtual_key);
  if (virtual_key >= VK_NUMPAD0 && virtual_key <= VK_NUMPAD9)
    return static_cast<char32_t>(U'0' + (virtual_key - VK_NUMPAD0));
  if (virtual_key == VK_TAB) return U'\t';
  const UINT character = MapVirtualKeyW(static_cast<UINT>(virtual_key), MAPVK_VK_TO_CHAR);
  const bool dead = (character & 0x80000000u) != 0;
  if (dead || character < 0x20 || character == 0x7F) return 0;
  return static_cast<char32_t>(character);
}

bool CursorIsOver(HWND window) {
  POINT point{};
  return GetCursorPos(&point) && WindowFromPoint(point) == window;
}

// Whether the control is the report with the busy cursor over its text.
bool ShowsBusyCursor(const TWinControl::Impl& control) {
  return control.kind == win32::ControlKind::kMemo && control.control != nullptr &&
         static_cast<const TMemo&>(*control.control).Cursor() == TCursor::crHourGlass;
}

LRESULT CALLBACK ControlProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  UINT_PTR /*id*/, DWORD_PTR data) {
  auto* control = reinterpret_cast<TWinControl::Impl*>(data);
  switch (message) {
    case WM_KEYDOWN:
      control->drop_next_char = false;
      if (control->key_down) {
        const TKeyPress key{KeyOf(wparam), GetKeyState(VK_CONTROL) < 0};
        const bool used = win32::Guarded(FALSE, [&] { return control->key_down(key); }) != FALSE;
        if (used) {
          // The character that the key made (Ctrl+A's 0x01 would beep) must not reach the
          // control either: taken from the queue when it waits there, else dropped on arrival.
          MSG pending{};
          if (PeekMessageW(&pending, window, WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD) == FALSE)
            control->drop_next_char = true;
          return 0;
        }
      }
      break;
    case WM_CHAR:
      if (control->drop_next_char) {
        control->drop_next_char = false;
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      if (control->kind == win32::ControlKind::kMemo) {
        // The read-only report leaves Tab, Enter and Esc to the form's dialog keys (a multi-line
        // edit would take them, and Esc would close the window), and is not selected as a whole
        // when Tab moves the focus there.
        const LRESULT code = DefSubclassProc(window, message, wparam, lparam);
        return code & ~LRESULT{DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL};
      }
      break;
    case WM_SETCURSOR:
      if (ShowsBusyCursor(*control) && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DESTROY:
      control->WindowGoing();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, ControlProcedure, kControlSubclass);
      RemovePropW(window, kControlProperty);
      control->hwnd = nullptr;
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

std::wstring win32::WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

TWinControl::Impl* win32::ControlOfWindow(HWND window) {
  return static_cast<TWinControl::Impl*>(GetPropW(window, kControlProperty));
}

TWinControl::Impl::Impl(TForm& owner, win32::ControlKind control_kind)
    : form(&owner.Handle()), kind(control_kind) {
  if (form->hwnd == nullptr) {  // the form is gone already: an inert control
    form->controls.push_back(this);
    return;
  }
  const WindowSpec spec = SpecOf(kind);
  hwnd = CreateWindowExW(spec.ex_style, spec.window_class, L"", spec.style, 0, 0, 0, 0, form->hwnd,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(form->next_control_id++)),
                         GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) throw std::runtime_error("A control of the window cannot be created.");
  SetPropW(hwnd, kControlProperty, this);
  SetWindowSubclass(hwnd, ControlProcedure, kControlSubclass, reinterpret_cast<DWORD_PTR>(this));
  if (IsTextField(kind)) {
    // Digests and the report, not prose: no input method. No length limit for the report.
    ImmAssociateContextEx(hwnd, nullptr, 0);
    SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
  }
  if (kind == win32::ControlKind::kProgressBar) SendMessageW(hwnd, PBM_SETRANGE32, 0, 100);
  form->controls.push_back(this);
  ApplyBoundsAndFont();
}

TWinControl::Impl::~Impl() {
  // Whoever holds on to the control lets go of it first (a drop target takes its procedure back).
  const auto listeners = on_gone;
  for (const auto& listener : listeners) listener.second();
  if (focus_control != nullptr) focus_control->Handle().RemoveGoneListener(this);
  auto& siblings = form->controls;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  if (form->focus == hwnd) form->focus = nullptr;
  if (hwnd != nullptr) DestroyWindow(hwnd);
}

void TWinControl::Impl::RemoveGoneListener(const void* key) {
  on_gone.erase(std::remove_if(on_gone.begin(), on_gone.end(),
                               [key](const auto& listener) { return listener.first == key; }),
                on_gone.end());
}

namespace {

// The size of a label's caption in `font`, on one line, in pixels.
SIZE CaptionExtent(HWND label, HFONT font) {
  const std::wstring caption = win32::WindowText(label);
  const HDC device = GetDC(label);
  const HGDIOBJ previous = SelectObject(device, font);
  RECT extent{0, 0, 0, 0};
  DrawTextW(device, caption.empty() ? L" " : caption.c_str(), -1, &extent,
            DT_CALCRECT | DT_SINGLELINE | DT_LEFT | DT_TOP);
  SelectObject(device, previous);
  ReleaseDC(label, device);
  return SIZE{extent.right - extent.left, extent.bottom - extent.top};
}

}  // namespace

void TWinControl::Impl::ApplyBoundsAndFont() {
  if (hwnd == nullptr) return;
  const UINT dpi = form->dpi;
  int width = win32::Scale(bounds.right - bounds.left, dpi);
  int height = win32::Scale(bounds.bottom - bounds.top, dpi);
  if (kind == win32::ControlKind::kLabel) {
    // A label grows to its caption, from its top-left corner: a face taller or wider than the
    // window's own (the one that stands in where "ＭＳ ゴシック" is missing) is not cut off.
    const SIZE caption = CaptionExtent(hwnd, form->font.get());
    width = std::max<int>(width, caption.cx);
    height = std::max<int>(height, caption.cy);
  }
  // A form that is not on screen yet paints everything as it shows: nothing to copy or repaint
  // before, and nothing already so is done again.
  const bool on_screen = form->hwnd != nullptr && IsWindowVisible(form->hwnd) != FALSE;
  const int left = win32::Scale(bounds.left, dpi);
  const int top = win32::Scale(bounds.top, dpi);
  const RECT placed{left, top, left + width, top + height};
  if (EqualRect(&placed, &placed_at) == FALSE) {
    SetWindowPos(hwnd, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | (on_screen ? 0 : SWP_NOREDRAW));
    placed_at = placed;
  }
  if (font_given != form->font.get()) {
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(form->font.get()),
                 on_screen ? TRUE : FALSE);
    font_given = form->font.get();
  }
}

void TWinControl::Impl::WindowGoing() {
  enabled_at_end = IsWindowEnabled(hwnd) != FALSE;
  text_at_end = win32::WindowText(hwnd);
  win32::ClearAccessibleTexts(hwnd);
}

// TWinControl

TWinControl::TWinControl(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->control = this;
}

TWinControl::~TWinControl() = default;

void TWinControl::SetBounds(int Left, int Top, int Width, int Height) {
  impl_->bounds = RECT{Left, Top, Left + Width, Top + Height};
  impl_->ApplyBoundsAndFont();
}

int TWinControl::Left() const {
  return impl_->bounds.left;
}
int TWinControl::Top() const {
  return impl_->bounds.top;
}

bool TWinControl::Enabled() const {
  return impl_->hwnd != nullptr ? IsWindowEnabled(impl_->hwnd) != FALSE : impl_->enabled_at_end;
}

void TWinControl::SetEnabled(bool Value) {
  const HWND window = impl_->hwnd;
  if (window == nullptr) return;
  const bool had_focus = GetFocus() == window;
  EnableWindow(window, Value ? TRUE : FALSE);
  if (!Value && had_focus) {
    // A disabled control takes no keys: the focus moves on to the next control that does.
    const HWND form = impl_->form->hwnd;
    const HWND next = GetNextDlgTabItem(form, window, FALSE);
    ::SetFocus(next != nullptr && next != window ? next : form);
  }
}

void TWinControl::SetFocus() {
  const HWND window = impl_->hwnd;
  if (window == nullptr) return;
  // A hidden form gives the focus when it is shown and activated.
  impl_->form->focus = window;
  if (impl_->form->hwnd != nullptr && IsWindowVisible(impl_->form->hwnd)) ::SetFocus(window);
}

void TWinControl::Update() {
  if (impl_->hwnd != nullptr) UpdateWindow(impl_->hwnd);
}

void TWinControl::SetAccessibleName(const std::string& Name) {
  if (impl_->hwnd != nullptr) win32::SetAccessibleName(impl_->hwnd, Name);
}

void TWinControl::SetAccessibleDescription(const std::string& Description) {
  if (impl_->hwnd != nullptr) win32::SetAccessibleDescription(impl_->hwnd, Description);
}

std::string win32::ControlText(const TWinControl::Impl& control) {
  return win32::FromWide(control.hwnd != nullptr ? win32::WindowText(control.hwnd)
                                                 : control.text_at_end);
}

namespace {

void SetTextOf(const TWinControl::Impl& control, const std::string& text) {
  if (control.hwnd != nullptr) SetWindowTextW(control.hwnd, win32::ToWide(text).c_str());
}

}  // namespace

// TLabel

TLabel::TLabel(TForm& Owner)
    : TWinControl(std::make_unique<Impl>(Owner, win32::ControlKind::kLabel)) {}

void TLabel::SetCaption(const std::string& Value) {
  SetTextOf(Handle(), Value);
  Handle().ApplyBoundsAndFont();
}

void TLabel::SetFocusControl(TWinControl* Value) {
  Impl& label = Handle();
  if (label.focus_control != nullptr) label.focus_control->Handle().RemoveGoneListener(&label);
  label.focus_control = Value;
  if (Value == nullptr) return;
  Value->Handle().on_gone.emplace_back(&label, [&label] { label.focus_control = nullptr; });
  win32::PlaceLabelBefore(label.hwnd, Value->Handle().hwnd);
}

// TEdit

TEdit::TEdit(TForm& Owner) : TWinControl(std::make_unique<Impl>(Owner, win32::ControlKind::kEdit)) {
  Handle().command = [this](WORD code) {
    if (code == EN_CHANGE && OnChange) OnChange();
  };
  Handle().key_down = [this](const TKeyPress& key) { return OnKeyDown && OnKeyDown(key); };
}

std::string TEdit::Text() const {
  return win32::ControlText(Handle());
}

void TEdit::SetText(const std::string& Value) {
  // The same text again is no change, and raises no OnChange.
  if (Handle().hwnd != nullptr && win32::ToWide(Value) != win32::WindowText(Handle().hwnd))
    SetTextOf(Handle(), Value);
}

void TEdit::Clear() {
  SetText(std::string());
}

void TEdit::SelectAll() {
  if (Handle().hwnd != nullptr) SendMessageW(Handle().hwnd, EM_SETSEL, 0, -1);
}

// TMemo: the window gets each change of the lines as a replacement of its selection, so that a
// report of many lines, whose last line changes thousands of times, costs no more than that line.

TMemo::TMemo(TForm& Owner) : TWinControl(std::make_unique<Impl>(Owner, win32::ControlKind::kMemo)) {
  Handle().key_down = [this](const TKeyPress& key) { return OnKeyDown && OnKeyDown(key); };
}

namespace {

// Replaces the report window's text from `start` (UTF-16 units) to its end; the caret ends there.
void ReplaceTail(HWND memo, std::size_t start, const std::wstring& text) {
  const auto length = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  SendMessageW(memo, EM_SETSEL, std::min<WPARAM>(start, length), static_cast<LPARAM>(length));
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

void widgetset::ShowMemoCleared(TMemo& memo) {
  if (memo.Handle().hwnd != nullptr) SetWindowTextW(memo.Handle().hwnd, L"");
}

void widgetset::ShowMemoLineAppended(TMemo& memo, const std::string& line, bool first) {
  const HWND window = memo.Handle().hwnd;
  if (window == nullptr) return;
  const auto end = static_cast<std::size_t>(GetWindowTextLengthW(window));
  ReplaceTail(window, end, (first ? L"" : L"\r\n") + win32::ToWide(line));
}

void widgetset::ShowMemoLastLineReplaced(TMemo& memo, const std::string& previous,
                                         const std::string& line) {
  const HWND window = memo.Handle().hwnd;
  if (window == nullptr) return;
  const auto end = static_cast<std::size_t>(GetWindowTextLengthW(window));
  ReplaceTail(window, end - std::min(end, win32::ToWide(previous).size()), win32::ToWide(line));
}

void TMemo::SelectAll() {
  if (Handle().hwnd != nullptr) SendMessageW(Handle().hwnd, EM_SETSEL, 0, -1);
}

void widgetset::ShowMemoCursor(TMemo& memo, TCursor /*cursor*/) {
  // The report's procedure answers WM_SETCURSOR with the memo's cursor. The pointer changes at
  // once when it is over the report, not at its next move.
  const HWND window = memo.Handle().hwnd;
  if (window != nullptr && CursorIsOver(window)) {
    POINT point{};
    GetCursorPos(&point);
    const LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(hit, WM_MOUSEMOVE));
  }
}

// TButton

TButton::TButton(TForm& Owner)
    : TWinControl(std::make_unique<Impl>(Owner, win32::ControlKind::kButton)) {
  Handle().command = [this](WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick();
  };
}

void TButton::SetCaption(const std::string& Value) {
  SetTextOf(Handle(), Value);
}

// TProgressBar

TProgressBar::TProgressBar(TForm& Owner)
    : TWinControl(std::make_unique<Impl>(Owner, win32::ControlKind::kProgressBar)) {}

void widgetset::ShowProgressPosition(TProgressBar& bar, int position) {
  if (bar.Handle().hwnd != nullptr)
    SendMessageW(bar.Handle().hwnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
