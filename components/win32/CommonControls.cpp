#include "components/win32/CommonControls.h"

namespace win32 {
namespace {

// A procedure of the library, as its documented type.
template <typename Procedure>
Procedure Find(HMODULE library, const char* name) {
  if (library == nullptr) return nullptr;
  // Through the generic function type: GetProcAddress gives every procedure one type.
  return reinterpret_cast<Procedure>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

struct Library {
  Library()
      : module(LoadLibraryW(L"comctl32.dll")),
        init(Find<decltype(&::InitCommonControlsEx)>(module, "InitCommonControlsEx")),
        set_subclass(Find<decltype(&::SetWindowSubclass)>(module, "SetWindowSubclass")),
        remove_subclass(Find<decltype(&::RemoveWindowSubclass)>(module, "RemoveWindowSubclass")),
        def_subclass(Find<decltype(&::DefSubclassProc)>(module, "DefSubclassProc")) {}
  // Loaded for the life of the program, as an import would be: windows of its classes may
  // outlive any object of ours.
  HMODULE module;
  decltype(&::InitCommonControlsEx) init;
  decltype(&::SetWindowSubclass) set_subclass;
  decltype(&::RemoveWindowSubclass) remove_subclass;
  decltype(&::DefSubclassProc) def_subclass;
};

const Library& TheLibrary() {
  static const Library library;
  return library;
}

}  // namespace

bool StartCommonControls() {
  const Library& library = TheLibrary();
  if (library.init == nullptr) return false;
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
  return library.init(&controls) != FALSE;
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  const auto call = TheLibrary().set_subclass;
  return call != nullptr ? call(window, procedure, id, data) : FALSE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  const auto call = TheLibrary().remove_subclass;
  return call != nullptr ? call(window, procedure, id) : FALSE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const auto call = TheLibrary().def_subclass;
  return call != nullptr ? call(window, message, wparam, lparam) : 0;
}

}  // namespace win32
