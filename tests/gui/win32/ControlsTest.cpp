// The form and its controls on the Win32 widget set: geometry at the window's DPI, texts, the
// font, enabled states and focus, the dialog keys, the report's lines, keys that a handler uses
// up, the busy cursor and the report's colours.

// windows.h, which imm.h needs, comes with the test form.
#include "TestForm.h"

#include <imm.h>
#include <oleacc.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "components/win32/ToolkitText.h"

namespace {

using ControlsWin32Test = ShownFormTest;

// Works the form through its components and then asks Windows itself, by handle and message,
// whether the windows agree. Most tests start from the fixture's form, already shown; the last one
// builds its own because it closes the window for good. Expected sizes are in units of 96 DPI and
// pass through MulDiv, which rounds to the nearest pixel: 489 at 144 DPI is 733.5 and becomes 734.
// Posted input takes effect only when messages are processed, whereas sent messages are answered
// at once.
int Scaled(int value, HWND window) {
  return MulDiv(value, static_cast<int>(GetDpiForWindow(window)), 96);
}

TEST_F(ControlsWin32Test, FixedFrameWithSystemMenuAndMinimiseOnly) {
  const LONG_PTR style = GetWindowLongPtrW(form.Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  RECT client{};
  GetClientRect(form.Window(), &client);
  // A client rectangle starts at 0,0, so its right and bottom edges are the width and the height.
  EXPECT_EQ(client.right, Scaled(489, form.Window()));
  EXPECT_EQ(client.bottom, Scaled(297, form.Window()));
  EXPECT_EQ(form.Position(), (TPoint{0, 0}));
  form.SetPosition({40, 30});
  EXPECT_EQ(form.Position(), (TPoint{40, 30}));
}

TEST_F(ControlsWin32Test, ControlsSitAtTheirBoundsScaledToTheWindowsDpi) {
  const struct {
    TWinControl* control;
    RECT bounds;  // left, top, right, bottom in the form's units
  } cases[] = {
      {&form.Edit1, {200, 8, 481, 32}},         {&form.Memo1, {8, 72, 481, 241}},
      {&form.Button1, {8, 250, 97, 275}},       {&form.Button2, {104, 250, 193, 275}},
      {&form.ProgressBar1, {0, 281, 489, 297}},
  };
  for (const auto& c : cases) {
    // The trace number joins left and top to tell the cases apart: Edit1 at 200, 8 shows as
    // 200008.
    SCOPED_TRACE(c.bounds.left * 1000 + c.bounds.top);
    EXPECT_EQ(c.control->Left(), c.bounds.left);
    EXPECT_EQ(c.control->Top(), c.bounds.top);
    // The components report unscaled units whatever the DPI, so Edit1 is 481 - 200 = 281 wide
    // here; only the window's rectangle below is in pixels.
    EXPECT_EQ(WidthOf(*c.control), c.bounds.right - c.bounds.left);
    EXPECT_EQ(HeightOf(*c.control), c.bounds.bottom - c.bounds.top);
    const RECT placed = ClientRectOf(WindowOf(*c.control));
    EXPECT_EQ(placed.left, Scaled(c.bounds.left, form.Window()));
    EXPECT_EQ(placed.top, Scaled(c.bounds.top, form.Window()));
    EXPECT_EQ(placed.right - placed.left, Scaled(c.bounds.right - c.bounds.left, form.Window()));
    EXPECT_EQ(placed.bottom - placed.top, Scaled(c.bounds.bottom - c.bounds.top, form.Window()));
  }
}

// A label keeps its place and grows to its caption in the window's font, as far as the caption
// needs: a face taller than the designed 16 pixels is not cut off.
TEST_F(ControlsWin32Test, ALabelIsAtLeastAsLargeAsItsCaption) {
  const HWND label = WindowOf(form.Label1);
  // The captions run from the usual one to a longer one and then to none, where the designed 184
  // by 16 must still hold as the least size.
  for (const std::string caption :
       {"比較用ハッシュ値(MD5)：", "比較用ハッシュ値(MD5)：長い見出しの続き", ""}) {
    SCOPED_TRACE(caption);
    form.Label1.SetCaption(caption);
    const RECT placed = ClientRectOf(label);
    EXPECT_EQ(placed.left, Scaled(10, form.Window()));
    EXPECT_EQ(placed.top, Scaled(12, form.Window()));
    EXPECT_GE(placed.right - placed.left, Scaled(184, form.Window()));
    EXPECT_GE(placed.bottom - placed.top, Scaled(16, form.Window()));
    const HDC device = GetDC(label);
    // A fresh device context carries the system's default font, so the label's own font has to be
    // selected before measuring. The previous one goes back in before the context is released.
    const HGDIOBJ previous =
        SelectObject(device, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    const std::wstring text = win32::ToWide(caption);
    GetTextExtentPoint32W(device, text.c_str(), static_cast<int>(text.size()), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(device, &metrics);
    SelectObject(device, previous);
    ReleaseDC(label, device);
    EXPECT_GE(placed.right - placed.left, extent.cx);
    EXPECT_GE(placed.bottom - placed.top, metrics.tmHeight);
  }
  // The component still reports its designed size, whatever size the captions gave the window.
  EXPECT_EQ(WidthOf(form.Label1), 184);
  EXPECT_EQ(HeightOf(form.Label1), 16);
}

// Gives the height as stored in the font: negative means the height of the characters without the
// internal leading. A window without a font of its own gives 0, because the zeroed structure stays
// unfilled.
LONG FontHeightOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

TEST_F(ControlsWin32Test, ControlsAndFontFollowAChangeOfDpi) {
  // What the system sends when the window moves to a monitor of 144 DPI, and back.
  for (const UINT dpi : {144u, 96u}) {
    SCOPED_TRACE(dpi);
    RECT suggested{};
    GetWindowRect(form.Window(), &suggested);
    // Sending rather than posting means that the form has handled the message before the next line
    // measures. Both halves of the parameter carry the DPI, one for each axis.
    SendMessageW(form.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    const RECT memo = ClientRectOf(WindowOf(form.Memo1));
    // Scaled would not do here, because it asks the system for the window's DPI, which a message
    // sent by hand does not change. At 144 the report moves to 12, 108 and its width of 473
    // becomes 710; the round at 96 must bring the first layout back.
    EXPECT_EQ(memo.left, MulDiv(8, dpi, 96));
    EXPECT_EQ(memo.top, MulDiv(72, dpi, 96));
    EXPECT_EQ(memo.right - memo.left, MulDiv(473, dpi, 96));
    EXPECT_EQ(memo.bottom - memo.top, MulDiv(169, dpi, 96));
    for (const TWinControl* control :
         {static_cast<TWinControl*>(&form.Edit1), static_cast<TWinControl*>(&form.Memo1),
          static_cast<TWinControl*>(&form.Button1)})
      EXPECT_EQ(FontHeightOf(WindowOf(*control)), -MulDiv(16, dpi, 96));
  }
}

TEST_F(ControlsWin32Test, TextsRoundTripWhole) {
  // The texts cover a mnemonic ampersand, a character that takes two UTF-16 units, backslashes and
  // the empty text, each of which a careless conversion could change or cut.
  const std::string texts[] = {
      "比較用ハッシュ値(MD5)：",  "&MD5↑", "\xF0\xA0\xAE\xB7野家 (outside the first plane)",
      "C:\\データ\\ファイル.bin", "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    form.Label1.SetCaption(text);
    form.Edit1.SetText(text);
    form.Button1.SetCaption(text);
    form.SetCaption(text);
    EXPECT_EQ(CaptionOf(form.Label1), text);
    EXPECT_EQ(form.Edit1.Text(), text);
    EXPECT_EQ(CaptionOf(form.Button1), text);
    EXPECT_EQ(form.Caption(), text);
    // The system holds the same text, in UTF-16.
    EXPECT_EQ(win32::WindowText(WindowOf(form.Edit1)), win32::ToWide(text));
  }
}

TEST_F(ControlsWin32Test, TheFontIsJapaneseAndHasEveryCharacterOfTheTexts) {
  const HWND edit = WindowOf(form.Edit1);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW described{};
  GetObjectW(font, sizeof described, &described);
  EXPECT_EQ(described.lfHeight, -Scaled(16, form.Window()));
  EXPECT_EQ(described.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(std::wstring(described.lfFaceName), win32::WindowFontFace());
  std::printf("The window's face: %s\n", win32::FromWide(win32::WindowFontFace()).c_str());

  // No character of the window's texts shows as a box: the font that the system picks has a
  // glyph for each.
  const HDC device = GetDC(edit);
  const HGDIOBJ previous = SelectObject(device, font);
  const std::wstring texts =
      L"比較用ハッシュ値(MD5)：対象ファイルをドロップして下さい。&MD5↑"
      L"ファイル名バージョンサイズ更新日付チェックサム比較結果一致情報警告";
  // One glyph index comes back for each UTF-16 unit, so the sample must keep to characters of a
  // single unit. A character that the font lacks is marked 0xFFFF, and a failed call returns a
  // count that the assertion below stops on.
  std::vector<WORD> glyphs(texts.size());
  const DWORD converted = GetGlyphIndicesW(device, texts.c_str(), static_cast<int>(texts.size()),
                                           glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(device, previous);
  ReleaseDC(edit, device);
  ASSERT_EQ(converted, texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_NE(glyphs[i], 0xFFFF) << "no glyph for U+" << std::hex << int(texts[i]);
}

TEST_F(ControlsWin32Test, EditChangeIsRaisedForEveryChangeByProgramOrKeyboard) {
  int changes = 0;
  form.Edit1.OnChange = [&] { ++changes; };
  form.Edit1.SetText("d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(changes, 1);
  form.Edit1.SetText("d41d8cd98f00b204e9800998ecf8427e");  // the same text: no change
  EXPECT_EQ(changes, 1);
  form.Edit1.Clear();
  EXPECT_EQ(changes, 2);
  TypeText(form.Edit1, "aデ");
  // Each typed character raises its own change, so two of them take the count from 2 to 4.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(form.Edit1.Text(), "aデ");
}

TEST_F(ControlsWin32Test, TextFieldsHaveNoInputMethod) {
  for (const TWinControl* control :
       {static_cast<TWinControl*>(&form.Edit1), static_cast<TWinControl*>(&form.Memo1)}) {
    const HIMC context = ImmGetContext(WindowOf(*control));
    // A null context means that no input method is attached to the window. Should one come back
    // after all, it has to be released again.
    EXPECT_EQ(context, nullptr);
    if (context != nullptr) ImmReleaseContext(WindowOf(*control), context);
  }
}

TEST_F(ControlsWin32Test, EnabledStatesAndFocus) {
  form.Button2.SetEnabled(false);
  EXPECT_FALSE(form.Button2.Enabled());
  EXPECT_FALSE(IsWindowEnabled(WindowOf(form.Button2)));
  form.Button2.SetEnabled(true);
  EXPECT_TRUE(form.Button2.Enabled());

  EXPECT_TRUE(HasFocus(form.Edit1));
  form.Memo1.SetFocus();
  EXPECT_TRUE(HasFocus(form.Memo1));
  EXPECT_FALSE(HasFocus(form.Edit1));
  // A control that is disabled while it has the focus passes it on to the next one.
  form.Button1.SetFocus();
  form.Button1.SetEnabled(false);
  EXPECT_FALSE(HasFocus(form.Button1));
  EXPECT_TRUE(HasFocus(form.Button2));
}

TEST_F(ControlsWin32Test, TabFollowsTheTabOrderAndSkipsDisabledControls) {
  // With Button1 disabled the round is Edit1, Memo1, Button2 and back to Edit1.
  form.Button1.SetEnabled(false);
  form.Edit1.SetFocus();
  const TKeyPress tab{U'\t', false};
  PressKey(form.Edit1, tab);
  EXPECT_TRUE(HasFocus(form.Memo1));
  // A multiline edit control can claim Tab for itself, so this step shows that the report does not
  // trap the focus.
  PressKey(form.Memo1, tab);  // the report lets Tab go on
  EXPECT_TRUE(HasFocus(form.Button2));
  PressKey(form.Button2, tab);
  EXPECT_TRUE(HasFocus(form.Edit1));
}

TEST_F(ControlsWin32Test, TheFocusComesBackWithTheWindowsActivation) {
  form.Memo1.SetFocus();
  TestForm other;
  ASSERT_TRUE(ShowAndWaitForWindow(other));
  EXPECT_FALSE(HasFocus(form.Memo1));
  int activations = 0;
  form.OnActivate = [&] { ++activations; };
  form.BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return GetActiveWindow() == form.Window() && activations > 0; }));
  EXPECT_TRUE(HasFocus(form.Memo1));
  EXPECT_EQ(activations, 1);
}

TEST_F(ControlsWin32Test, TheActivationsHandlerRunsOnceTheActivatingMessageHasReturned) {
  // The system sends WM_ACTIVATE from within its own handling of a display event (Wine's X11
  // driver does, for a focus given from outside), where nothing else of the display is handled
  // until it returns: a long handler must not run in there.
  int activations = 0;
  bool within_message = false;
  bool sending = false;
  form.OnActivate = [&] {
    ++activations;
    within_message = sending;
  };
  sending = true;
  SendMessageW(form.Window(), WM_ACTIVATE, WA_ACTIVE, 0);
  sending = false;
  ASSERT_TRUE(WaitUntil([&] { return activations > 0; }));
  EXPECT_FALSE(within_message);
  EXPECT_EQ(activations, 1);
}

TEST_F(ControlsWin32Test, BringToFrontRestoresAMinimisedWindow) {
  ShowWindow(form.Window(), SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(form.Window()) != FALSE; }));
  form.BringToFront();
  EXPECT_TRUE(WaitUntil(
      [&] { return !IsIconic(form.Window()) && GetForegroundWindow() == form.Window(); }));
}

TEST_F(ControlsWin32Test, AltAndTheMarkedLetterClickTheEnabledButton) {
  int clear = 0;
  int copy = 0;
  form.Button1.OnClick = [&] { ++clear; };
  form.Button2.OnClick = [&] { ++copy; };
  form.Button2.SetEnabled(false);
  const auto press_alt = [&](UINT letter) {
    const UINT scan = MapVirtualKeyW(letter, MAPVK_VK_TO_VSC);
    // The parameter is laid out as the keyboard would send it: repeat count 1 in the low word, the
    // scan code from bit 16 and the Alt flag in bit 29. A scan code of 0x26 gives 0x20260001. The
    // release adds bit 30 for a key that was down and bit 31 for one going up.
    const LPARAM alt_down = 1 | (LPARAM{scan} << 16) | (LPARAM{1} << 29);
    // The keys are posted so that they pass through the message loop, where a letter with Alt can
    // be matched to a button; a sent message would go straight to the field.
    PostMessageW(WindowOf(form.Edit1), WM_SYSKEYDOWN, letter, alt_down);
    PostMessageW(WindowOf(form.Edit1), WM_SYSKEYUP, letter,
                 alt_down | (LPARAM{1} << 30) | (LPARAM{1} << 31));
    ProcessMessages();
  };
  form.Edit1.SetFocus();
  press_alt('L');
  EXPECT_EQ(clear, 1);
  press_alt('C');  // Copy is disabled
  EXPECT_EQ(copy, 0);
}

// The lines themselves on every widget set: gui/ComponentsTest.cpp.
TEST_F(ControlsWin32Test, TheEditControlCountsTheReportsLines) {
  TMemo& memo = form.Memo1;
  memo.Clear();
  memo.ReplaceLast("・ファイル名：a.bin");  // an empty report gets the line added
  memo.Append("・ハッシュ値(MD5)：計算中 0%");
  memo.ReplaceLast("・ハッシュ値(MD5)：\xF0\xA0\xAE\xB7 50%");
  memo.Append("");
  memo.Append("・比較結果：一致");
  // The first ReplaceLast makes line one and the first Append line two, which the second
  // ReplaceLast rewrites. The empty line and the result are three and four.
  EXPECT_EQ(SendMessageW(WindowOf(memo), EM_GETLINECOUNT, 0, 0), 4);
}

// The window is changed by replacing its tail only; after many changes of lines of every length
// (empty, surrogate pairs) it still holds exactly the model's text.
TEST_F(ControlsWin32Test, ManyChangesKeepTheWindowAndTheLinesTogether) {
  TMemo& memo = form.Memo1;
  const std::string values[] = {"", "計算中", "\xF0\xA0\xAE\xB7\xF0\xA0\xAE\xB7",
                                "d41d8cd98f00b204e9800998ecf8427e"};
  for (int line = 0; line < 40; ++line) memo.Append("・行 " + values[line % 4]);
  for (int step = 0; step < 120; ++step)
    memo.ReplaceLast("・ハッシュ値(MD5)：" + values[step % 4] + std::to_string(step % 101));
  // The prompt that the report starts with and the 40 added lines make 41; the replacements change
  // only the last of them.
  EXPECT_EQ(ShownLines(memo).size(), 41u);
  EXPECT_EQ(SendMessageW(WindowOf(memo), EM_GETLINECOUNT, 0, 0), 41);
  // The last step is 119: 119 % 4 = 3 picks the digest and 119 % 101 = 18 is the number after it.
  EXPECT_EQ(memo.LastLine(), "・ハッシュ値(MD5)：d41d8cd98f00b204e9800998ecf8427e18");
  EXPECT_EQ(win32::FromWide(win32::WindowText(WindowOf(memo))), memo.Text());
}

TEST_F(ControlsWin32Test, ReportIsReadOnlyAndItsSelectionStaysVisible) {
  const LONG_PTR style = GetWindowLongPtrW(WindowOf(form.Memo1), GWL_STYLE);
  for (const LONG_PTR bit :
       {LONG_PTR{ES_READONLY}, LONG_PTR{ES_MULTILINE}, LONG_PTR{WS_HSCROLL}, LONG_PTR{WS_VSCROLL},
        LONG_PTR{ES_NOHIDESEL}, LONG_PTR{ES_AUTOHSCROLL}})
    EXPECT_TRUE(style & bit) << std::hex << bit;
  // The typed letter must leave the starting prompt as it was.
  TypeText(form.Memo1, "x");
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。");
}

TEST_F(ControlsWin32Test, UsedUpCtrlAInTheFieldSelectsAndTypesNothing) {
  std::vector<TKeyPress> seen;
  form.Edit1.OnKeyDown = [&](const TKeyPress& key) {
    seen.push_back(key);
    // Only Ctrl+A is used up. Returning false for the rest lets the field handle the key as usual.
    if (key.Key != U'A' || !key.Ctrl) return false;
    form.Edit1.SelectAll();
    return true;
  };
  form.Edit1.SetText("0123456789abcdef");
  // The selection is in place when the key is done, so a character that still got through would
  // replace the whole text.
  PressKey(form.Edit1, {U'A', true});
  EXPECT_EQ(form.Edit1.Text(), "0123456789abcdef");
  EXPECT_EQ(SelectedText(form.Edit1), "0123456789abcdef");
  // A key that the handler leaves goes on to the field: the selection is typed over.
  PressKey(form.Edit1, {U'X', false});
  EXPECT_EQ(form.Edit1.Text(), "x");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Key, U'A');
  EXPECT_TRUE(seen[0].Ctrl);
  EXPECT_EQ(seen[1].Key, U'X');
  EXPECT_FALSE(seen[1].Ctrl);
}

TEST_F(ControlsWin32Test, KeysReachTheHandlerAsTheirCharacters) {
  std::vector<char32_t> seen;
  form.Edit1.OnKeyDown = [&](const TKeyPress& key) {
    seen.push_back(key.Key);
    // Using up each key keeps the field empty, which the check at the end relies on.
    return true;
  };
  const struct {
    char32_t pressed;
    char32_t seen;
  } cases[] = {{U'a', U'A'}, {U'7', U'7'}, {U' ', U' '}, {U'/', U'/'}};
  for (const auto& c : cases) {
    seen.clear();
    PressKey(form.Edit1, {c.pressed, false});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), c.seen) << static_cast<unsigned>(c.pressed);
  }
  EXPECT_EQ(form.Edit1.Text(), "") << "every key was used up";
}

TEST_F(ControlsWin32Test, CtrlAInTheReportSelectsTheWholeReport) {
  form.Memo1.Append("二行目");
  form.Memo1.OnKeyDown = [&](const TKeyPress& key) {
    if (key.Key == U'A' && key.Ctrl) form.Memo1.SelectAll();
    // The key is left to the control even after SelectAll, so the test also shows that the
    // control's own handling does not undo the selection.
    return false;
  };
  PressKey(form.Memo1, {U'A', true});
  // The starting values are wrong on purpose: if the message wrote nothing, both checks would
  // fail.
  DWORD start = 1;
  DWORD end = 0;
  SendMessageW(WindowOf(form.Memo1), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(WindowOf(form.Memo1))));
}

TEST_F(ControlsWin32Test, TheReportHasTheColoursOfTooltips) {
  const HDC device = GetDC(WindowOf(form.Memo1));
  // A read-only edit control asks its parent for colours with this message, the one for static
  // controls. The answer comes in two parts, the returned brush for the background and the text
  // colours set in the device context.
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(form.Window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(device),
                   reinterpret_cast<LPARAM>(WindowOf(form.Memo1))));
  // The system's colour brushes are shared, so equal handles mean the same brush, and nobody may
  // delete it.
  EXPECT_EQ(brush, GetSysColorBrush(COLOR_INFOBK));
  EXPECT_EQ(GetTextColor(device), GetSysColor(COLOR_INFOTEXT));
  EXPECT_EQ(GetBkColor(device), GetSysColor(COLOR_INFOBK));
  ReleaseDC(WindowOf(form.Memo1), device);

  // And so it is painted: a point of the report beyond its text.
  form.Memo1.Clear();
  // Painting has to happen before the pixel is read, and the report is emptied first so that no
  // text can lie at that point.
  form.Update();
  const HDC painted = GetDC(WindowOf(form.Memo1));
  RECT client{};
  GetClientRect(WindowOf(form.Memo1), &client);
  EXPECT_EQ(GetPixel(painted, client.right - 4, client.bottom - 4), GetSysColor(COLOR_INFOBK));
  ReleaseDC(WindowOf(form.Memo1), painted);
}

// What a screen reader asks the control for: its name and description through the system's
// accessibility objects, which take the annotations into account.
std::string AccessibleText(HWND window,
                           HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*)) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&accessible))))
    return "(no accessible object)";
  VARIANT self{};
  // An integer variant with CHILDID_SELF asks about the control itself and not about one of its
  // children.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  const HRESULT result = (accessible->*property)(self, &text);
  accessible->Release();
  const std::string utf8 = SUCCEEDED(result) && text != nullptr ? win32::FromWide(text) : "";
  // The string belongs to the caller and outlives the released object, so it is converted first
  // and freed here; freeing null does nothing.
  SysFreeString(text);
  return utf8;
}

TEST_F(ControlsWin32Test, ScreenReadersGetTheAccessibleNameAndDescription) {
  form.Memo1.SetAccessibleName("レポート");
  form.Memo1.SetAccessibleDescription(
      "ファイル名、バージョン、サイズ、更新日付とハッシュ値(MD5)。");
  // Without this property on the window there are no annotations to read back, so the test is
  // skipped and does not fail.
  if (GetPropW(WindowOf(form.Memo1), L"Sumvera.Annotated") == nullptr)
    GTEST_SKIP() << "the system's accessibility annotations are not available (Wine)";
  EXPECT_EQ(AccessibleText(WindowOf(form.Memo1), &IAccessible::get_accName), "レポート");
  EXPECT_EQ(AccessibleText(WindowOf(form.Memo1), &IAccessible::get_accDescription),
            "ファイル名、バージョン、サイズ、更新日付とハッシュ値(MD5)。");
}

// Its range: gui/ComponentsTest.cpp.
TEST_F(ControlsWin32Test, TheProgressBarIsNoTabStop) {
  EXPECT_FALSE(GetWindowLongPtrW(WindowOf(form.ProgressBar1), GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ControlsWin32Test, ButtonsClickOnlyWhileEnabled) {
  int clicks = 0;
  form.Button1.OnClick = [&] { ++clicks; };
  Click(form.Button1);
  ClickWithMouse(form.Button1);
  // The two helpers click in different ways and each must raise exactly one click; once the button
  // is disabled neither may add to the count.
  EXPECT_EQ(clicks, 2);
  form.Button1.SetEnabled(false);
  Click(form.Button1);
  ClickWithMouse(form.Button1);
  EXPECT_EQ(clicks, 2);
}

// The error box is answered here: its icon is neither of the two that the form's boxes show.
bool AnswerErrorBox(std::string& caption, std::string& text) {
  // This is the system's class name for dialogs, message boxes included. Until a visible one
  // exists the function returns false, so that it is tried again.
  const HWND box = FindWindowW(L"#32770", nullptr);
  if (box == nullptr || !IsWindowVisible(box)) return false;
  wchar_t buffer[512] = {};
  GetWindowTextW(box, buffer, 512);
  caption = win32::FromWide(buffer);
  // A message box gives its text the control identifier 0xFFFF.
  GetWindowTextW(GetDlgItem(box, 0xFFFF), buffer, 512);
  text = win32::FromWide(buffer);
  // Posting the OK click lets this function return before the box closes.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  return true;
}

TEST_F(ControlsWin32Test, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  int clicks = 0;
  form.Button1.OnClick = [&] {
    // Only the first click throws; the second one shows that clicks are still handled after the
    // error.
    if (++clicks == 1) throw std::runtime_error("ファイルを読み込めませんでした。");
  };
  std::string caption;
  std::string text;
  // The answer has to be set up before the click, because the box holds up ClickWithMouse until
  // someone closes it.
  const RepeatingAction answer([&] { return AnswerErrorBox(caption, text); });
  ClickWithMouse(form.Button1);
  EXPECT_EQ(caption, "Sumvera");
  EXPECT_EQ(text, "ファイルを読み込めませんでした。");
  ClickWithMouse(form.Button1);
  EXPECT_EQ(clicks, 2);
}

TEST(FormEndWin32Test, TheUsersCloseRaisesOnCloseAndTheControlsOutliveTheirWindows) {
  TestForm form;
  ASSERT_TRUE(ShowAndWaitForWindow(form));
  int closes = 0;
  form.OnClose = [&] { ++closes; };
  form.Edit1.SetText("abc");
  form.ProgressBar1.SetPosition(30);
  PostMessageW(form.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsShown(form); }));
  EXPECT_EQ(closes, 1);
  // The form outlives its window, and from here on its handle is null.
  EXPECT_EQ(form.Window(), nullptr);
  // Every call on the controls is harmless now; the getters give the last values.
  form.Memo1.Append("・後");
  form.Memo1.ReplaceLast("・後の後");
  form.Memo1.SetCursor(TCursor::crHourGlass);
  form.Edit1.SetText("def");
  form.Edit1.SetFocus();
  form.Button1.SetEnabled(false);
  form.ProgressBar1.SetPosition(60);
  form.Update();
  form.Close();
  EXPECT_EQ(form.Memo1.LastLine(), "・後の後");
  EXPECT_EQ(form.Memo1.Text(), "対象ファイルをドロップして下さい。\r\n・後の後");
  // The components differ in what they keep after the close: the report and the progress bar still
  // take new values, while the field's text and the button's state stay as they were when the
  // window went.
  EXPECT_EQ(form.Edit1.Text(), "abc");
  EXPECT_TRUE(form.Button1.Enabled());
  EXPECT_FALSE(HasFocus(form.Edit1));
  EXPECT_EQ(form.ProgressBar1.Position(), 60);
  EXPECT_EQ(form.Caption(), "試験フォーム");
  // The later call of Close must not raise the event a second time.
  EXPECT_EQ(closes, 1);
}

}  // namespace
