// Another program, run beside this one, on Windows.
//
// Windows hands a program one command line, not a list of arguments: each argument is quoted here
// so that the child's runtime (CommandLineToArgvW's rules, platform/CommandLineSyntax.h) splits it
// back into exactly the bytes given. The child inherits its three standard handles and the status
// channel's write end and nothing else (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so that no other
// pipe of this program stays open in it. Each output is drained on a thread of its own, so that a
// child that answers while it reads never waits for us while we wait for it. The child's input is
// a connected loopback socket rather than a pipe: a verifier reads its input a few KiB at a time,
// and under Wine every read of a pipe passes its bytes through the wineserver, several times
// slower than the verifier's own hashing, where a socket's bytes come straight from the kernel.
//
// Every child is in one job of this program's, which the system ends, with every process in it,
// when its last handle closes: at this process's end, however it ends (JOB_OBJECT_LIMIT_KILL_ON_
// JOB_CLOSE). A child is created suspended and runs only once it is in the job, so that nothing it
// starts can be outside it.

#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/win32/Handles.h"
#include "platform/win32/Wide.h"

namespace platform {
namespace {

using win32::UniqueHandle;

struct SocketTraits {
  using Value = SOCKET;
  static SOCKET Empty() { return INVALID_SOCKET; }
  static bool IsHeld(SOCKET socket) { return socket != INVALID_SOCKET; }
  static void Free(SOCKET socket) { closesocket(socket); }
};
using UniqueSocket = UniqueResource<SocketTraits>;

// The largest piece handed to one ReadFile or send.
constexpr DWORD kChunk = 1 << 20;
// The pipes' buffers: large enough that a fast writer and reader rarely wait for each other.
constexpr DWORD kPipeBuffer = 1 << 16;

// `argument` as one argument of a command line. Backslashes are literal except before a quote,
// so those before an embedded quote, and before the closing one, are doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// One output of the child: the read end of its pipe, drained by a thread until the child's end
// closes, keeping up to `limit` bytes.
struct Channel {
  UniqueHandle pipe;
  std::size_t limit = 0;
  std::string data;  // the thread's alone until it has ended
  std::atomic<bool> stop{false};
  UniqueHandle thread;

  static DWORD WINAPI Drain(void* context) {
    Channel& channel = *static_cast<Channel*>(context);
    std::vector<char> buffer(kPipeBuffer);
    while (!channel.stop.load()) {
      DWORD got = 0;
      // Fails with ERROR_BROKEN_PIPE once every write end is closed: the output's end. A zero
      // count is a zero-length write of the child's, not the end.
      if (!ReadFile(channel.pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                    nullptr))
        break;
      const std::size_t room = channel.limit - std::min(channel.limit, channel.data.size());
      channel.data.append(buffer.data(), std::min<std::size_t>(got, room));
    }
    return 0;
  }

  bool Ended() const { return WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0; }

  // Ends the thread while the pipe may still be open: the child's grandchild may hold the write
  // end. CancelSynchronousIo ends a ReadFile under way; one that the thread enters after the
  // flag was set is never entered, and one entered just before is cancelled on the next round.
  bool StopDraining() {
    stop.store(true);
    for (int round = 0; round < 1000; ++round) {
      if (WaitForSingleObject(thread.get(), round == 0 ? 0 : 1) == WAIT_OBJECT_0) return true;
      CancelSynchronousIo(thread.get());
    }
    return false;
  }
};

// Channels whose thread would not end: they are kept for the thread to the process's end rather
// than freed under it.
void Abandon(std::unique_ptr<Channel> channel) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<Channel>> abandoned;
  const std::lock_guard lock(mutex);
  abandoned.push_back(std::move(channel));
}

// The write end of a pipe whose read end the child inherits, or the other way round; this
// program's end is never inheritable.
struct Pipe {
  UniqueHandle ours;
  UniqueHandle theirs;
};

std::optional<Pipe> MakePipe(bool child_reads) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, nullptr, kPipeBuffer)) return std::nullopt;
  Pipe pipe;
  pipe.ours.Reset(child_reads ? write_end : read_end);
  pipe.theirs.Reset(child_reads ? read_end : write_end);
  if (!SetHandleInformation(pipe.theirs.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return std::nullopt;
  return pipe;
}

// Windows Sockets, started once for the process's lifetime.
bool SocketsReady() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

// The two ends of a loopback connection: ours sends, the child's (inheritable, without overlapped
// I/O, so that its plain ReadFile works) receives. The listener takes one connection and only
// ours: anything else that reached the port first is refused.
struct Connection {
  UniqueSocket ours;
  UniqueSocket theirs;
};

UniqueSocket NewSocket(DWORD flags) {
  return UniqueSocket(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, flags));
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
         a.sin_addr.s_addr == b.sin_addr.s_addr;
}

std::optional<Connection> MakeInputConnection() {
  if (!SocketsReady()) return std::nullopt;
  // Ours is accepted from the listener and has its flags: overlapped, so that Kill's CancelIoEx
  // can end a send waiting for room.
  const UniqueSocket listener = NewSocket(WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  Connection connection{UniqueSocket(), NewSocket(0)};
  if (!listener || !connection.theirs) return std::nullopt;
  const BOOL exclusive = TRUE;
  setsockopt(listener.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
             reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listener.get(), 1) != 0 ||
      connect(connection.theirs.get(), reinterpret_cast<const sockaddr*>(&address),
              sizeof address) != 0)
    return std::nullopt;
  sockaddr_in caller{};
  length = sizeof caller;
  connection.ours.Reset(accept(listener.get(), reinterpret_cast<sockaddr*>(&caller), &length));
  sockaddr_in theirs{};
  length = sizeof theirs;
  if (!connection.ours ||
      getsockname(connection.theirs.get(), reinterpret_cast<sockaddr*>(&theirs), &length) != 0 ||
      !SameAddress(caller, theirs))
    return std::nullopt;
  // Bytes go one way only, as in a pipe.
  shutdown(connection.theirs.get(), SD_SEND);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(connection.ours.get()), HANDLE_FLAG_INHERIT,
                            0) ||
      !SetHandleInformation(reinterpret_cast<HANDLE>(connection.theirs.get()), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT))
    return std::nullopt;
  return connection;
}

// The attribute list that names the handles the child inherits.
class InheritedHandles {
 public:
  bool Init(std::vector<HANDLE> handles) {
    handles_ = std::move(handles);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return false;
    initialized_ = true;
    return UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr) != FALSE;
  }
  ~InheritedHandles() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<HANDLE> handles_;  // the list points into it until it is deleted
  std::vector<unsigned char> storage_;
  bool initialized_ = false;
};

// The job of the program's children; none when the system makes none. Its handle is never
// closed but by the process's end, and no child inherits it.
HANDLE ChildrenJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectW(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(made);
      return HANDLE{nullptr};
    }
    return made;
  }();
  return job;
}

// How many processes of the job have not ended yet.
DWORD ProcessesInJob(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting, nullptr))
    return 0;
  return accounting.ActiveProcesses;
}

class Win32ChildProcess final : public ChildProcess {
 public:
  Win32ChildProcess(UniqueHandle process, UniqueSocket input)
      : process_(std::move(process)), input_(std::move(input)) {}

  ~Win32ChildProcess() override {
    Kill();
    CloseInput();
    for (std::unique_ptr<Channel>* channel : {&output_, &status_}) {
      if (*channel && (*channel)->thread && !(*channel)->StopDraining())
        Abandon(std::move(*channel));
    }
  }

  // Starts the threads that drain the outputs (no status channel when `status` is empty); false
  // when the system starts none.
  bool StartDraining(UniqueHandle output, std::size_t output_limit, UniqueHandle status,
                     std::size_t status_limit) {
    if (!Drain(output_, std::move(output), output_limit)) return false;
    return !status || Drain(status_, std::move(status), status_limit);
  }

  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    // Only this thread closes the input, so its socket stays while the send is under way.
    const SOCKET input = input_.get();
    while (size > 0) {
      if (!input_ || killed_.load()) return false;
      const auto piece = static_cast<ULONG>(std::min<std::size_t>(size, kChunk));
      const std::optional<DWORD> sent = Send(input, bytes, piece);
      // Fails once the child's end has closed (a reset connection); cancelled by Kill.
      if (!sent || *sent == 0) {
        CloseInput();
        return false;
      }
      bytes += *sent;
      size -= *sent;
    }
    return true;
  }

  // The child reads to the end of what was sent, then sees the end of its input.
  void CloseInput() override {
    const std::lock_guard lock(input_mutex_);
    if (input_) shutdown(input_.get(), SD_SEND);
    input_.Reset();
  }

  void Kill() override {
    killed_.store(true);
    if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0)
      TerminateProcess(process_.get(), 1);
    // The child's end of the input closes with its process, unless a program that it started
    // holds it too: a send waiting for room is released here either way.
    const std::lock_guard lock(input_mutex_);
    if (input_) CancelIoEx(reinterpret_cast<HANDLE>(input_.get()), nullptr);
  }

  bool Wait(std::chrono::milliseconds patience) override {
    std::vector<HANDLE> ends{process_.get()};
    for (const std::unique_ptr<Channel>* channel : {&output_, &status_}) {
      if (*channel) ends.push_back((*channel)->thread.get());
    }
    const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(
        patience.count(), 0, static_cast<std::chrono::milliseconds::rep>(INFINITE - 1));
    return WaitForMultipleObjects(static_cast<DWORD>(ends.size()), ends.data(), TRUE,
                                  static_cast<DWORD>(milliseconds)) < WAIT_OBJECT_0 + ends.size();
  }

  std::string TakeOutput() override { return Take(output_); }
  std::string TakeStatus() override { return Take(status_); }

 private:
  // One send, given up once the child's process has ended: Wine never fails a send to a peer that
  // closed its end before it was sent anything, where Windows reports the reset connection.
  std::optional<DWORD> Send(SOCKET input, const char* bytes, ULONG size) {
    if (!sent_ || !ResetEvent(sent_.get())) return std::nullopt;
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = sent_.get();
    WSABUF buffer{size, const_cast<char*>(bytes)};
    DWORD sent = 0;
    if (WSASend(input, &buffer, 1, &sent, 0, &overlapped, nullptr) == 0) return sent;
    if (WSAGetLastError() != WSA_IO_PENDING) return std::nullopt;
    const HANDLE ends[] = {sent_.get(), process_.get()};
    if (WaitForMultipleObjects(2, ends, FALSE, INFINITE) != WAIT_OBJECT_0)
      CancelIoEx(reinterpret_cast<HANDLE>(input), &overlapped);
    DWORD flags = 0;
    if (!WSAGetOverlappedResult(input, &overlapped, &sent, TRUE, &flags)) return std::nullopt;
    return sent;
  }

  static bool Drain(std::unique_ptr<Channel>& slot, UniqueHandle pipe, std::size_t limit) {
    slot = std::make_unique<Channel>();
    slot->pipe = std::move(pipe);
    slot->limit = limit;
    slot->thread.Reset(CreateThread(nullptr, 0, &Channel::Drain, slot.get(), 0, nullptr));
    return static_cast<bool>(slot->thread);
  }

  static std::string Take(const std::unique_ptr<Channel>& channel) {
    if (!channel || !channel->Ended()) return {};
    return std::move(channel->data);
  }

  UniqueHandle process_;
  std::mutex input_mutex_;  // Kill, on any thread, never cancels on a handle closed meanwhile
  UniqueSocket input_;
  UniqueHandle sent_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};  // a send under way has ended
  std::atomic<bool> killed_{false};
  std::unique_ptr<Channel> output_;
  std::unique_ptr<Channel> status_;
};

}  // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const ChildProcessSpec& spec) {
  const std::optional<std::wstring> program = win32::Utf8ToWide(spec.program);
  // A quote cannot be part of a Windows path, nor of the program's name on the command line.
  if (!program || program->empty() || program->find_first_of(L"\"\0", 0, 2) != std::wstring::npos)
    return nullptr;

  std::optional<Connection> input = MakeInputConnection();
  std::optional<Pipe> output = MakePipe(false);
  std::optional<Pipe> status;
  if (!spec.status_option.empty()) status = MakePipe(false);
  if (!input || !output || (!spec.status_option.empty() && !status)) return nullptr;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const UniqueHandle discard(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!discard) return nullptr;

  // The program's name first, as it is: its part of the line knows no escapes.
  std::wstring line = L"\"" + *program + L"\"";
  std::vector<std::string> arguments;
  if (status) {
    arguments.push_back(spec.status_option);
    // GnuPG's --status-fd takes the handle's value on Windows and makes a descriptor of it.
    arguments.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(status->theirs.get())));
  }
  arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
  for (const std::string& argument : arguments) {
    const std::optional<std::wstring> wide = win32::Utf8ToWide(argument);
    if (!wide || wide->find(L'\0') != std::wstring::npos) return nullptr;
    line += L' ';
    AppendQuoted(line, *wide);
  }

  const auto child_input = reinterpret_cast<HANDLE>(input->theirs.get());
  std::vector<HANDLE> handles{child_input, output->theirs.get(), discard.get()};
  if (status) handles.push_back(status->theirs.get());
  InheritedHandles inherited;
  if (!inherited.Init(handles)) return nullptr;

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = child_input;
  startup.StartupInfo.hStdOutput = output->theirs.get();
  startup.StartupInfo.hStdError = discard.get();
  startup.lpAttributeList = inherited.list();
  const HANDLE job = ChildrenJob();
  if (job == nullptr) return nullptr;
  PROCESS_INFORMATION started{};
  // The console program gets no console window of its own.
  if (!CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                      nullptr, &startup.StartupInfo, &started))
    return nullptr;
  UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  // A child that cannot be put in the job could outlive the program: it never runs.
  if (!AssignProcessToJobObject(job, process.get()) || ResumeThread(thread.get()) == DWORD(-1)) {
    TerminateProcess(process.get(), 1);
    return nullptr;
  }
  auto child = std::make_unique<Win32ChildProcess>(std::move(process), std::move(input->ours));
  // The child's ends are the child's now: once it closes them, the reads here see the end.
  input->theirs.Reset();
  output->theirs.Reset();
  if (status) status->theirs.Reset();
  if (!child->StartDraining(std::move(output->ours), spec.output_limit,
                            status ? std::move(status->ours) : UniqueHandle(), spec.status_limit))
    return nullptr;
  return child;
}

void EndEveryChildProcess() {
  const HANDLE job = ChildrenJob();
  if (job == nullptr || ProcessesInJob(job) == 0) return;
  TerminateJobObject(job, 1);
  // The system closes a process's files once it has gone: a moment, unless a call holds it.
  for (int round = 0; round < 100 && ProcessesInJob(job) > 0; ++round) Sleep(10);
}

}  // namespace platform
