// The window's font on Win32: the window's faces (components/WidgetSetHooks.h) with the Shift-JIS
// character set, the first of them that the system has. Where none is installed (Windows outside
// Japan installs "ＭＳ ゴシック" only with the Japanese supplemental fonts), a Japanese face that
// the system has, so that no text shows as boxes.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <cwchar>

#include "components/WidgetSetHooks.h"
#include "components/win32/ToolkitText.h"

namespace {

class ScreenDevice {
 public:
  ScreenDevice() : device_(GetDC(nullptr)) {}
  ~ScreenDevice() { ReleaseDC(nullptr, device_); }
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;
  HDC get() const { return device_; }

 private:
  HDC device_;
};

LOGFONTW JapaneseFace(const wchar_t* face) {
  LOGFONTW font{};
  font.lfCharSet = SHIFTJIS_CHARSET;
  wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return font;
}

int CALLBACK NoteFound(const LOGFONTW* /*font*/, const TEXTMETRICW* /*metric*/, DWORD /*type*/,
                       LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool HasJapaneseFace(HDC device, const wchar_t* face) {
  LOGFONTW query = JapaneseFace(face);
  bool found = false;
  EnumFontFamiliesExW(device, &query, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// Any installed face with Japanese characters, a fixed-pitch one rather than another; none of the
// '@' faces, which lay the text on its side.
struct AnyJapaneseFace {
  std::wstring face;
  bool fixed_pitch = false;
};

int CALLBACK ConsiderFace(const LOGFONTW* font, const TEXTMETRICW* /*metric*/, DWORD /*type*/,
                          LPARAM data) {
  auto* best = reinterpret_cast<AnyJapaneseFace*>(data);
  if (font->lfFaceName[0] == L'@') return 1;
  const bool fixed = (font->lfPitchAndFamily & 0x3) == FIXED_PITCH;
  if (best->face.empty() || (fixed && !best->fixed_pitch)) {
    try {
      best->face = font->lfFaceName;
    } catch (...) {
      return 0;  // no memory for the name: the search ends with what it has
    }
    best->fixed_pitch = fixed;
  }
  return 1;
}

std::wstring ChooseFace() {
  const ScreenDevice screen;
  for (const std::string_view face : widgetset::kWindowFontFaces) {
    std::wstring name = win32::ToWide(face);
    if (HasJapaneseFace(screen.get(), name.c_str())) return name;
  }
  LOGFONTW query = JapaneseFace(L"");
  AnyJapaneseFace any;
  EnumFontFamiliesExW(screen.get(), &query, ConsiderFace, reinterpret_cast<LPARAM>(&any), 0);
  // With no Japanese face at all, the name is left to the system's font substitution.
  return any.face.empty() ? win32::ToWide(widgetset::kWindowFontFaces.front()) : any.face;
}

}  // namespace

const std::wstring& win32::WindowFontFace() {
  static const std::wstring face = ChooseFace();
  return face;
}

win32::UniqueFont win32::CreateWindowFont(UINT dpi) {
  LOGFONTW font = JapaneseFace(WindowFontFace().c_str());
  font.lfHeight = -Scale(widgetset::kWindowFontPixels, dpi);
  font.lfWeight = FW_NORMAL;
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  return UniqueFont(CreateFontIndirectW(&font));
}
