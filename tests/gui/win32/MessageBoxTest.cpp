// The program's message boxes as the system shows them: centred on the monitor's work area, the
// form waiting behind them (their caption, text and place: gui/ComponentsTest.cpp); the
// clipboard's text.

#include <string>

#include "TestForm.h"
#include "components/Application.h"

namespace {

class MessageBoxWin32Test : public ShownFormTest {
 protected:
  ModalBoxAnswerer boxes;
};

TEST_F(MessageBoxWin32Test, BothCoordinatesNegativeCentreTheBoxOnTheScreen) {
  RECT box_frame{};
  boxes.SetObserver(
      [&](const RecordedBox&) { GetWindowRect(FindWindowW(L"#32770", nullptr), &box_frame); });
  MessageDlgPos(&form, "中央", TMsgDlgType::mtWarning, {-1, -1});
  ASSERT_EQ(boxes.boxes().size(), 1u);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form.Window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  EXPECT_NEAR((box_frame.left + box_frame.right) / 2.0, (area.left + area.right) / 2.0, 1.0);
  EXPECT_NEAR((box_frame.top + box_frame.bottom) / 2.0, (area.top + area.bottom) / 2.0, 1.0);
}

TEST_F(MessageBoxWin32Test, TheFormWaitsBehindTheBox) {
  bool form_enabled_meanwhile = true;
  boxes.SetObserver([&](const RecordedBox&) {
    form_enabled_meanwhile = IsWindowEnabled(form.Window()) != FALSE;
  });
  MessageDlgPos(&form, "待つ", TMsgDlgType::mtInformation, {0, 0});
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_FALSE(form_enabled_meanwhile);
  EXPECT_TRUE(IsWindowEnabled(form.Window()));
}

TEST(ClipboardWin32Test, TextRoundTrips) {
  TestForm form;  // the clipboard's owner
  for (const std::string text :
       {"・ファイル名：データ.bin\r\n・ハッシュ値(MD5)：d41d8cd98f00b204e9800998ecf8427e",
        "\xF0\xA0\xAE\xB7", "plain"}) {
    SetClipboardText(text);
    EXPECT_EQ(ClipboardText(), text);
  }
}

}  // namespace
