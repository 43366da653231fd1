// The application object: the program's arguments from the system's wide command line, and the
// main loop that ends when the window is closed, also from inside a handler's own event
// processing.

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "TestForm.h"
#include "components/Application.h"
#include "components/win32/ToolkitText.h"

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// The helper program that prints its arguments, built beside the test program.
std::wstring ArgumentPrinter() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"sumvera_print_arguments.exe";
}

TEST(ApplicationWin32Test, ArgumentsComeFromTheWideCommandLineAsUtf8) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, folder), 0u);
  const std::wstring output = std::wstring(folder) + L"sumvera-arguments.txt";
  const std::wstring program = ArgumentPrinter();
  std::wstring command = L"\"" + program + L"\" \"" + output +
                         L"\" \"C:\\データ\\ファイル名.bin\" \"with space\" \U00020BB7";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  const std::unique_ptr<void, HandleCloser> thread(process.hThread);
  const std::unique_ptr<void, HandleCloser> started(process.hProcess);
  ASSERT_EQ(WaitForSingleObject(started.get(), 30000), WAIT_OBJECT_0);
  DWORD exit_code = 1;
  GetExitCodeProcess(started.get(), &exit_code);
  EXPECT_EQ(exit_code, 0u);

  std::ifstream in(output.c_str(), std::ios::binary);
  std::stringstream lines;
  lines << in.rdbuf();
  in.close();
  DeleteFileW(output.c_str());
  EXPECT_EQ(lines.str(), win32::FromWide(program) + "\n" + win32::FromWide(output) +
                             "\nC:\\データ\\ファイル名.bin\nwith space\n\xF0\xA0\xAE\xB7\n");
}

TEST(ApplicationWin32Test, ClosingInsideAHandlersEventProcessingEndsTheMainLoop) {
  int argc = 0;
  TApplication application(argc, nullptr);
  TestForm form;
  int activations = 0;
  int closes = 0;
  bool handler_returned = false;
  form.OnClose = [&] { ++closes; };
  // The first activation works on like an analysis: reports and handles events until the window
  // has gone, while the user closes it from inside that processing.
  form.OnActivate = [&] {
    if (++activations > 1) return;
    int ticks = 0;
    const RepeatingAction user([&] {
      if (++ticks < 3) return false;
      PostMessageW(form.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
      return true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int percent = 0;
    while (IsShown(form) && std::chrono::steady_clock::now() < limit) {
      form.Memo1.ReplaceLast("・ハッシュ値(MD5)：計算中 " + std::to_string(++percent % 100) + "%");
      form.ProgressBar1.SetPosition(percent % 100);
      form.ProgressBar1.Update();
      ProcessMessages();
      Sleep(1);
    }
    // The window is gone: the handler winds down with calls that are harmless now.
    form.Memo1.ReplaceLast("・ハッシュ値(MD5)：");
    form.Button1.SetEnabled(true);
    form.Memo1.SetCursor(TCursor::crDefault);
    ProcessMessages();
    handler_returned = true;
  };
  // Should the loop never end, the test ends it after a while, as a failure.
  bool stopped_by_watchdog = false;
  const auto watchdog_limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const RepeatingAction watchdog([&] {
    if (std::chrono::steady_clock::now() < watchdog_limit) return false;
    stopped_by_watchdog = true;
    PostQuitMessage(0);
    return true;
  });
  application.Run(form);
  EXPECT_FALSE(stopped_by_watchdog);
  EXPECT_TRUE(handler_returned);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(IsShown(form));
  EXPECT_EQ(form.Memo1.LastLine(), "・ハッシュ値(MD5)：");
}

}  // namespace
