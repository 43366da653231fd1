#include "verify/StreamCheck.h"

#include <utility>

#include "formats/OpenPgpSignature.h"
#include "platform/ChildProcess.h"
#include "platform/TemporaryFile.h"
#include "verify/VerifierRun.h"

namespace verify {

struct StreamCheck::Run {
  std::optional<platform::TemporaryFile> signature;
  std::unique_ptr<platform::ChildProcess> process;
};

StreamCheck::StreamCheck(const std::optional<Verifier>& verifier, std::string_view signature) {
  if (!verifier) {
    known_ = NoVerifierVerdict();
    return;
  }
  if (formats::DetachedSignatureForm(signature) == formats::SignatureForm::kNone) {
    known_ = UnreadableVerdict();
    return;
  }
  auto run = std::make_unique<Run>();
  run->signature = platform::TemporaryFile::Create(signature);
  if (!run->signature) {
    known_ = UnreadableVerdict();
    return;
  }
  run->process = platform::StartChildProcess(VerifierSpec(*verifier, run->signature->path(), "-"));
  if (!run->process) {
    known_ = NoVerifierVerdict();
    return;
  }
  run_ = std::move(run);
}

StreamCheck::~StreamCheck() = default;

bool StreamCheck::Feed(const unsigned char* data, std::size_t size) {
  return run_ && run_->process->Write(data, size);
}

void StreamCheck::Abandon() {
  if (run_) run_->process->Kill();
}

Verdict StreamCheck::Finish() {
  if (known_) return *known_;
  run_->process->CloseInput();
  return AwaitVerdict(*run_->process);
}

Verdict CheckDetached(const std::optional<Verifier>& verifier, std::string_view signature,
                      std::string_view data) {
  StreamCheck check(verifier, signature);
  // A verifier that stops reading early has said all it will: its verdict tells.
  check.Feed(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return check.Finish();
}

}  // namespace verify
