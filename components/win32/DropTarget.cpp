// TFileDrop: the control's window is registered with the shell (DragAcceptFiles) while Active, and
// a subclass procedure of the component's own takes WM_DROPFILES from it; every other message
// goes on to the control's procedure unchanged.

#include "components/DropTarget.h"

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <commctrl.h>
#include <shellapi.h>

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"

namespace {

constexpr UINT_PTR kDropSubclass = 2;

struct DropTarget final : TFileDrop::Impl {
  explicit DropTarget(TFileDrop& drop) : owner(&drop) {}

  TFileDrop* owner;
  TWinControl* control = nullptr;

  HWND Window() const { return control != nullptr ? control->Handle().hwnd : nullptr; }
  // The shell's registration follows with AcceptDrops.
  void Attach(TWinControl& value, bool /*accept*/) override;
  void Detach() override;
  void AcceptDrops(bool accept) override;
  void Drop(HDROP drop);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR data);
};

LRESULT CALLBACK DropTarget::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR /*id*/, DWORD_PTR data) {
  auto* drop = reinterpret_cast<DropTarget*>(data);
  if (message == WM_DROPFILES) {
    return win32::Guarded(0, [&] {
      drop->Drop(reinterpret_cast<HDROP>(wparam));
      return 0;
    });
  }
  if (message == WM_NCDESTROY) {
    // The window goes before the control object: nothing more to take over. The component
    // keeps its control until the object goes.
    RemoveWindowSubclass(window, Procedure, kDropSubclass);
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

void DropTarget::Drop(HDROP drop) {
  std::vector<std::string> names;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Each name whole, however long.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
    names.push_back(win32::FromWide(name));
  }
  DragFinish(drop);
  Deliver(*owner, std::move(names));
}

void DropTarget::AcceptDrops(bool accept) {
  if (const HWND window = Window())
    win32::WhenShown(window, [window, accept] { DragAcceptFiles(window, accept ? TRUE : FALSE); });
}

void DropTarget::Attach(TWinControl& value, bool /*accept*/) {
  control = &value;
  // The component lets go of a control that is destroyed before it.
  value.Handle().on_gone.emplace_back(this, [this] {
    Detach();
    ControlGone(*owner);
  });
  if (const HWND window = Window())
    SetWindowSubclass(window, Procedure, kDropSubclass, reinterpret_cast<DWORD_PTR>(this));
}

void DropTarget::Detach() {
  if (control == nullptr) return;
  if (const HWND window = Window()) RemoveWindowSubclass(window, Procedure, kDropSubclass);
  control->Handle().RemoveGoneListener(this);
  control = nullptr;
}

}  // namespace

std::unique_ptr<TFileDrop::Impl> widgetset::NewDropTarget(TFileDrop& owner) {
  return std::make_unique<DropTarget>(owner);
}
