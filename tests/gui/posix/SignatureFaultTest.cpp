// Signature verdicts on media that an attacker or a failing share controls, on the real window
// with the real gpgv: a list that serves other bytes on its second open, and a keyring whose read
// hangs while a verdict is awaited (tests/fault/faultfs.py).

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "FaultFs.h"
#include "FormFixture.h"
#include "SignatureFixtures.h"
#include "TempDir.h"
#include "TestData.h"
#include "analysis/SignatureReport.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string kHashLine = "・ハッシュ値(MD5)：";
const std::string kRejectedBox = "署名が正しくありません！";

class SignatureFaultTest : public FormFixture {
 protected:
  SignatureFaultTest() : faults(10.0) {}
  ~SignatureFaultTest() override { faults.ReleaseHang(); }

  void SetUp() override {
    SKIP_UNLESS_MOUNTED(faults);
    SUMVERA_NEED_SIGNATURE_FIXTURES();
    gpgv_ = Fixtures().Verifier();
    if (!gpgv_) GTEST_SKIP() << "gpgv is missing (Debian: gpgv)";
    UseKeyring(Fixtures().Keyring());
  }

  void UseKeyring(const std::string& keyring) {
    form.FindSignatureVerifier = [gpgv = *gpgv_, keyring] {
      return verify::Verifier{gpgv, {keyring}, nullptr};
    };
  }

  // A file in the mount's folder where everything works.
  std::string PlainFile(const std::string& name, const std::string& contents) const {
    const std::string path = faults.File("plain/" + name);
    WriteContents(path, contents);
    return path;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes()) texts.push_back(box.text);
    return texts;
  }

  // The report's lines after its hash line.
  std::vector<std::string> LinesAfterHash() const {
    const std::vector<std::string> lines = ReportLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(kHashLine, 0) == 0) return {lines.begin() + i + 1, lines.end()};
    return {};
  }

  FaultFs faults;
  std::optional<std::string> gpgv_;
};

TEST_F(SignatureFaultTest, AListThatServesOtherBytesOnItsSecondOpenIsJudgedOnTheBytesRead) {
  // The attacker's file and a list of its digest; on any later open the list is the publisher's,
  // which its signature beside it signs.
  const std::string evil = "the attacker's bytes\n";
  const std::string file = PlainFile("file.bin", evil);
  const std::string attacker_list = DigestOf(evil) + "  file.bin\n";
  const std::string signature = ContentsOf(Fixtures().File("SHA256SUMS.sig"));
  struct Case {
    const char* what;
    const char* list;  // its name in the folder
    bool dropped;      // dropped onto the field after the analysis, else found by it
  };
  for (const Case& c : {Case{"found in the folder", "SHA256SUMS", false},
                        Case{"dropped onto the field", "dropped.md5", true}}) {
    SCOPED_TRACE(c.what);
    const auto place_list = [&] {
      PlainFile(c.list, attacker_list);
      PlainFile(std::string(c.list) + ".sig", signature);
      faults.SwapOnSecondOpen(std::string("plain/") + c.list, Fixtures().File("SHA256SUMS"));
    };
    boxes.clear();
    form.Edit1.Clear();
    if (c.dropped) {
      // Made after the analysis, whose search of the folder would open it first.
      form.AnalyzeFile(file);
      place_list();
      boxes.clear();
      ASSERT_TRUE(DropFiles(form.Edit1, {faults.File(std::string("plain/") + c.list)}));
    } else {
      place_list();
      form.AnalyzeFile(file);
    }
    EXPECT_FALSE(faults.Swapped()) << "the list was opened a second time";
    EXPECT_EQ(form.Edit1.Text(), "") << "the attacker's digest was taken";
    const std::vector<std::string> lines = LinesAfterHash();
    const std::string bad = "・署名(" + std::string(c.list) + ")：署名が正しくありません！";
    EXPECT_NE(std::find(lines.begin(), lines.end(), bad), lines.end()) << lines.size();
    EXPECT_EQ(Texts(), std::vector<std::string>{kRejectedBox});
    std::filesystem::remove(PathOf(faults.File(std::string("plain/") + c.list)));
  }
}

// Puts the file `replacement` in the place of `path` as soon as `path` has been read and closed
// once: a local attacker's rename, timed by inotify.
class RenameAfterFirstRead {
 public:
  RenameAfterFirstRead(const std::string& path, const std::string& replacement)
      : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE) < 0) return;
    watcher_ = std::thread([this, path, replacement] {
      const auto until = Clock::now() + std::chrono::seconds(20);
      while (!stop_ && Clock::now() < until) {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        if (std::rename(replacement.c_str(), path.c_str()) == 0) renamed_ = true;
        return;
      }
    });
  }
  ~RenameAfterFirstRead() {
    stop_ = true;
    if (watcher_.joinable()) watcher_.join();
    if (fd_ >= 0) close(fd_);
  }
  RenameAfterFirstRead(const RenameAfterFirstRead&) = delete;
  RenameAfterFirstRead& operator=(const RenameAfterFirstRead&) = delete;

  bool Watching() const { return watcher_.joinable(); }
  bool Renamed() const { return renamed_; }

 private:
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> renamed_{false};
  std::thread watcher_;
};

class SignatureRenameTest : public FormFixture {};

TEST_F(SignatureRenameTest, AListRenamedAwayAfterItsFirstReadIsJudgedOnTheBytesRead) {
  SUMVERA_NEED_SIGNATURE_FIXTURES();
  const std::optional<std::string> gpgv = Fixtures().Verifier();
  if (!gpgv) GTEST_SKIP() << "gpgv is missing (Debian: gpgv)";
  form.FindSignatureVerifier = [gpgv] {
    return verify::Verifier{*gpgv, {Fixtures().Keyring()}, nullptr};
  };
  const std::string evil = "the attacker's bytes\n";
  const std::string file = dir.Write("file.bin", evil);
  const std::string list = dir.Write("SHA256SUMS", DigestOf(evil) + "  file.bin\n");
  dir.Write("SHA256SUMS.sig", ContentsOf(Fixtures().File("SHA256SUMS.sig")));
  const std::string genuine = dir.Write("genuine", ContentsOf(Fixtures().File("SHA256SUMS")));
  RenameAfterFirstRead rename(list, genuine);
  ASSERT_TRUE(rename.Watching()) << "inotify cannot watch the list";
  form.AnalyzeFile(file);
  ASSERT_TRUE(rename.Renamed()) << "the list was never read";
  EXPECT_EQ(form.Edit1.Text(), "") << "the attacker's digest was taken";
  const std::vector<std::string> lines = ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "・署名(SHA256SUMS)：署名が正しくありません！"),
            lines.end());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, kRejectedBox);
}

// While the verifier waits on a keyring that stopped answering, Cancel stays enabled and ends it
// without a verdict, and closing the window ends the analysis at once.
TEST_F(SignatureFaultTest, CancelOrCloseWhileAVerdictIsAwaitedEndsTheWaitAtOnce) {
  // Small: the whole file fits into the verifier's input at once, and the hashing ends first.
  const std::string file = dir.Write("small.bin", "abc");
  WriteContents(dir.File("small.bin.sig"), ContentsOf(Fixtures().File("ed25519.sig")));
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed" : "cancelled");
    // A keyring of its own for each round: each hangs once, until the test ends.
    const std::string keyring = close ? "plain/close.kbx" : "plain/cancel.kbx";
    WriteContents(faults.File(keyring), ContentsOf(Fixtures().Keyring()));
    UseKeyring(faults.File(keyring));
    faults.HangOn("read", keyring);
    boxes.clear();
    Clock::time_point acted{};
    bool cancel_was_enabled = false;
    CloseOrCancelOnceHung([&] { return faults.WaitForHang("read", keyring, milliseconds(0)); },
                          close, acted, [&] { cancel_was_enabled = form.Button5.Enabled(); });
    form.AnalyzeFile(file);
    const auto ended = Clock::now();
    ASSERT_NE(acted, Clock::time_point{}) << "the keyring's read never hung";
    EXPECT_TRUE(cancel_was_enabled) << "Cancel was off while the verdict was awaited";
    EXPECT_LT(ended - acted, milliseconds(1000)) << "the window went on waiting for the verdict";
    EXPECT_EQ(LastReportLine(), kHashLine) << "no digest and no signature line";
    EXPECT_TRUE(boxes.boxes().empty());
  }
}

}  // namespace
