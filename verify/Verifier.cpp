#include "verify/Verifier.h"

#include <mutex>
#include <utility>

#include "formats/OpenPgpSignature.h"
#include "platform/ChildProcess.h"
#include "platform/FileSystem.h"
#include "platform/Gnupg.h"
#include "platform/Keyrings.h"
#include "platform/PathSyntax.h"
#include "platform/TemporaryFile.h"

namespace verify {
namespace {

using formats::SignatureStatus;

Verdict Unreadable() {
  return {SignatureStatus{}};
}

Verdict NoVerifier() {
  return {formats::StatusOf(SignatureStatus::Outcome::kNoVerifier)};
}

platform::ChildProcessSpec VerifierSpec(const Verifier& verifier, const std::string& signature,
                                        const std::optional<std::string>& data) {
  platform::ChildProcessSpec spec;
  spec.program = verifier.program;
  spec.status_option = "--status-fd";
  spec.arguments = VerifierArguments(verifier.keyrings, signature, data);
  return spec;
}

// The verdict from what the verifier said; unreadable when it gave no answer in time.
Verdict AwaitVerdict(platform::ChildProcess& process, std::string* output = nullptr) {
  if (!process.Wait(kVerdictPatience)) return Unreadable();
  if (output != nullptr) *output = process.TakeOutput();
  return formats::ReadSignatureStatus(process.TakeStatus());
}

}  // namespace

std::vector<std::string> KeyringCandidates(const std::optional<std::string>& home, char separator) {
  std::vector<std::string> candidates;
  if (home && !home->empty()) {
    std::string folder = *home;
    if (folder.back() != separator && folder.back() != '/') folder.push_back(separator);
    for (const std::string_view name : kHomeKeyrings)
      candidates.push_back(folder + std::string(name));
  }
  return candidates;
}

std::optional<Verifier> FindVerifier() {
  std::optional<std::string> program = platform::VerifierProgram();
  if (!program) return std::nullopt;
  const char separator = platform::NativePathSyntax().backslash_separates ? '\\' : '/';
  auto read = std::make_shared<const platform::CheckKeyrings>(
      platform::KeyringsForCheck(KeyringCandidates(platform::GnupgHome(), separator)));
  return Verifier{std::move(*program), read->Paths(), read};
}

std::vector<std::string> VerifierArguments(const std::vector<std::string>& keyrings,
                                           const std::string& signature,
                                           const std::optional<std::string>& data) {
  std::vector<std::string> arguments;
  for (const std::string& keyring : keyrings) {
    arguments.push_back("--keyring");
    arguments.push_back(keyring);
  }
  if (!data) {
    arguments.push_back("--output");
    arguments.push_back("-");
  }
  arguments.push_back("--");
  arguments.push_back(signature);
  if (data) arguments.push_back(*data);
  return arguments;
}

std::optional<std::string> ReadSignatureFile(const std::string& path) {
  // One byte more than a signature file may hold tells one that is larger.
  std::optional<std::string> bytes = platform::ReadFileHead(path, kSignatureFileLimit + 1);
  if (bytes && bytes->size() > kSignatureFileLimit) return std::nullopt;
  return bytes;
}

std::vector<std::string> FindAllBeside(const std::string& path,
                                       const std::vector<std::string_view>& endings) {
  std::vector<std::string> found;
  for (const std::string_view ending : endings) {
    std::string candidate = path + std::string(ending);
    if (platform::FileExists(candidate)) found.push_back(std::move(candidate));
  }
  return found;
}

Verdict CheckDetached(const std::optional<Verifier>& verifier, std::string_view signature,
                      std::string_view data) {
  StreamCheck check(verifier, signature);
  // A verifier that stops reading early has said all it will: its verdict tells.
  check.Feed(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return check.Finish();
}

ClearSignedCheck CheckClearSigned(const std::optional<Verifier>& verifier, std::string_view text) {
  if (!verifier) return {NoVerifier(), {}, false};
  // The verifier reads the very bytes that were looked at, from a file of the program's own.
  const std::optional<platform::TemporaryFile> copy = platform::TemporaryFile::Create(text);
  if (!copy) return {Unreadable(), {}, true};
  const auto process =
      platform::StartChildProcess(VerifierSpec(*verifier, copy->path(), std::nullopt));
  if (!process) return {NoVerifier(), {}, false};
  process->CloseInput();
  ClearSignedCheck check;
  check.verifier_ran = true;
  check.verdict = AwaitVerdict(*process, &check.signed_text);
  return check;
}

struct StreamCheck::Run {
  std::optional<platform::TemporaryFile> signature;
  std::unique_ptr<platform::ChildProcess> process;
};

StreamCheck::StreamCheck(const std::optional<Verifier>& verifier, std::string_view signature) {
  if (!verifier) {
    known_ = NoVerifier();
    return;
  }
  if (formats::DetachedSignatureForm(signature) == formats::SignatureForm::kNone) {
    known_ = Unreadable();
    return;
  }
  auto run = std::make_unique<Run>();
  run->signature = platform::TemporaryFile::Create(signature);
  if (!run->signature) {
    known_ = Unreadable();
    return;
  }
  run->process = platform::StartChildProcess(VerifierSpec(*verifier, run->signature->path(), "-"));
  if (!run->process) {
    known_ = NoVerifier();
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

}  // namespace verify
