// The program's message boxes: the system's box, with the type's caption and icon, the text and
// one OK button, at the place asked for; the clipboard's text.

#include <string>

#include "TestForm.h"
#include "components/Application.h"

namespace {

class MessageBoxWin32Test : public ShownFormTest {
 protected:
  ModalBoxAnswerer boxes;
};

TEST_F(MessageBoxWin32Test, ABoxShowsItsTypeTextAndButtonAtThePlaceAskedFor) {
  const struct {
    TMsgDlgType type;
    const char* caption;
  } cases[] = {{TMsgDlgType::mtInformation, "情報"}, {TMsgDlgType::mtWarning, "警告"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    boxes.clear();
    MessageDlgPos(&form, "ハッシュ値(MD5)が一致しました。\n二行目", c.type, {116, 112});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const RecordedBox& box = boxes.boxes().front();
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.type, c.type);
    EXPECT_EQ(box.text, "ハッシュ値(MD5)が一致しました。\n二行目");
    EXPECT_EQ(box.position, (TPoint{116, 112}));
    EXPECT_EQ(box.button_text, "OK");
  }
}

TEST_F(MessageBoxWin32Test, ANegativeCoordinateLeavesTheBoxItsOwnPlaceOnThatAxis) {
  MessageDlgPos(&form, "一", TMsgDlgType::mtInformation, {-1, 200});
  MessageDlgPos(&form, "二", TMsgDlgType::mtInformation, {-1, 300});
  MessageDlgPos(&form, "三", TMsgDlgType::mtInformation, {150, -1});
  MessageDlgPos(&form, "四", TMsgDlgType::mtInformation, {250, -1});
  ASSERT_EQ(boxes.boxes().size(), 4u);
  const auto& shown = boxes.boxes();
  EXPECT_EQ(shown[0].position.Y, 200);
  EXPECT_EQ(shown[1].position.Y, 300);
  EXPECT_EQ(shown[0].position.X, shown[1].position.X);
  EXPECT_EQ(shown[2].position.X, 150);
  EXPECT_EQ(shown[3].position.X, 250);
  EXPECT_EQ(shown[2].position.Y, shown[3].position.Y);
}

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
