// The program's message boxes at a chosen place: the system's MessageBoxW, moved as it is first
// activated by a hook of this thread's window events (the box lays itself out before that, so its
// size is known then).

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <algorithm>
#include <vector>

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"

namespace {

// A box that waits to be put in its place.
struct Placement {
  TPoint position;
  HWND owner;
  bool placed = false;
};

// The boxes of this thread being opened, innermost last (a box can open while another one waits,
// from a handler that its loop runs), and the hook that places them.
struct PlacementHook {
  std::vector<Placement*> pending;
  HHOOK hook = nullptr;
};

thread_local PlacementHook placement_hook;

bool IsDialogBox(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, static_cast<int>(std::size(name))) > 0 &&
         std::wstring_view(name) == L"#32770";
}

// The work area of the monitor that the owner (else the box) is on.
RECT WorkAreaFor(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

widgetset::Rect RectOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

void Place(HWND box, const Placement& placement) {
  RECT frame{};
  GetWindowRect(box, &frame);
  const RECT area = WorkAreaFor(placement.owner != nullptr ? placement.owner : box);
  const TPoint corner =
      widgetset::MessageBoxCorner(placement.position, RectOf(frame), RectOf(area));
  SetWindowPos(box, nullptr, corner.X, corner.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK PlaceBoxOnActivation(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const auto box = reinterpret_cast<HWND>(wparam);
    auto& pending = placement_hook.pending;
    if (!pending.empty() && !pending.back()->placed && IsDialogBox(box)) {
      pending.back()->placed = true;
      Place(box, *pending.back());
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The hook for as long as a box of this thread waits to be placed.
class PlacementScope {
 public:
  explicit PlacementScope(Placement& placement) {
    auto& state = placement_hook;
    if (state.hook == nullptr)
      state.hook = SetWindowsHookExW(WH_CBT, PlaceBoxOnActivation, nullptr, GetCurrentThreadId());
    state.pending.push_back(&placement);
  }
  ~PlacementScope() {
    auto& state = placement_hook;
    state.pending.pop_back();
    if (state.pending.empty() && state.hook != nullptr) {
      UnhookWindowsHookEx(state.hook);
      state.hook = nullptr;
    }
  }
  PlacementScope(const PlacementScope&) = delete;
  PlacementScope& operator=(const PlacementScope&) = delete;
};

}  // namespace

void MessageDlgPos(TForm* Owner, const std::string& Text, TMsgDlgType Type, TPoint Position) {
  const bool warning = Type == TMsgDlgType::mtWarning;
  const HWND owner = Owner != nullptr ? Owner->Handle().hwnd : nullptr;
  Placement placement{Position, owner};
  const PlacementScope scope(placement);
  MessageBoxW(owner, win32::ToWide(Text).c_str(),
              win32::ToWide(widgetset::MessageBoxCaption(Type)).c_str(),
              MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION) |
                  (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
}
