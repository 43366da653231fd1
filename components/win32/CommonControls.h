#pragma once
// Common Controls 6 (the progress bar, the controls' visual styles, window subclassing), loaded
// when the application object starts rather than with the program. Under Wine, loading this
// library starts the desktop process, a quarter of a second in which nothing else of the program
// runs when the library comes with it; loaded here, the program's first moments (the head start of
// the file's digest) need not wait for it. The manifest's dependency on version 6 applies to this
// load as it would to an import.

// windows.h, which commctrl.h needs, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <commctrl.h>

namespace win32 {

// Loads the library, if that has not happened yet, and registers the standard and progress
// classes; false when the library cannot be had.
bool StartCommonControls();

// The library's subclassing calls, as the system documents them; each loads the library first if
// need be. Without the library they do nothing and return FALSE (or 0).
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace win32
