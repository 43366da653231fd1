#include "platform/Keyrings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/Detached.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFile.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTestTableVariable = "SUMVERA_TEST_PUBLISHER_KEYRINGS";

// One keyring file as it was read: the binary packets or keybox to hand on, and its keys.
struct LookedAt {
  std::string file;
  std::string binary;  // empty when the file is larger than the limit
  std::vector<formats::PrimaryKey> keys;
  bool oversized = false;
  bool armoured = false;  // `binary` is the armour's packets, not the file's bytes
};

// A keyring file read whole; none when it cannot be read or holds no key that can be found.
// Armour is made binary here, since the verifier reads binary keyrings only.
std::optional<LookedAt> LookAt(const std::string& file) {
  std::optional<std::string> bytes = ReadFileHead(file, kKeyringFileLimit + 1);
  if (!bytes || bytes->empty()) return std::nullopt;
  LookedAt looked{file, {}, {}, false, false};
  if (bytes->size() > kKeyringFileLimit) {
    looked.oversized = true;
    return looked;
  }
  if (formats::KeyringFormOf(*bytes) == formats::KeyringForm::kArmoured) {
    std::optional<std::string> packets = formats::DearmourPublicKeys(*bytes);
    if (!packets) return std::nullopt;
    looked.binary = std::move(*packets);
    looked.armoured = true;
  } else {
    looked.binary = std::move(*bytes);
  }
  looked.keys = formats::KeyringPrimaryKeys(looked.binary);
  if (looked.keys.empty()) return std::nullopt;
  return looked;
}

// What one look, away from the caller's thread, is to find.
struct Look {
  KeyringOrigin origin;  // `file` is filled in for each file found
  std::unique_ptr<Detached<std::vector<LookedAt>>> work;
};

Look StartTableLook(const PublisherKeyring& row) {
  Look look{{row.owner, row.package, row.version, {}}, nullptr};
  look.work = std::make_unique<Detached<std::vector<LookedAt>>>([path = row.path] {
    std::vector<LookedAt> found;
    for (const std::string& file : KeyringFilesOf(path)) {
      if (std::optional<LookedAt> looked = LookAt(file)) found.push_back(std::move(*looked));
    }
    return found;
  });
  return look;
}

Look StartUserLook(const std::string& path) {
  Look look{{KeyringOrigin::Owner::kUser, {}, {}, {}}, nullptr};
  look.work = std::make_unique<Detached<std::vector<LookedAt>>>([path] {
    std::vector<LookedAt> found;
    if (std::optional<LookedAt> looked = LookAt(path)) found.push_back(std::move(*looked));
    return found;
  });
  return look;
}

// What the look found, if it ended by `deadline`.
std::vector<LookedAt> Finish(Look& look, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (!look.work->Wait(std::max(left, std::chrono::milliseconds{0}))) return {};
  try {
    return look.work->Take();
  } catch (...) {
    return {};
  }
}

// Adds the keyring as the private copy of what was looked at (its armour removed).
void AddCopy(CheckKeyrings& set, const KeyringOrigin& origin, LookedAt looked) {
  std::optional<TemporaryFile> copy = TemporaryFile::Create(looked.binary);
  if (!copy) return;
  KeyringOrigin own = origin;
  own.file = looked.file;
  auto held = std::make_unique<TemporaryFile>(std::move(*copy));
  std::string path = held->path();
  set.Add(CheckKeyring{std::move(own), std::move(path), std::move(looked.keys)}, std::move(held));
}

// The publishers' keyrings of a check, gathered so that gpgv reads them from as few files as
// may be: it takes no more than 40 keyrings in all, and Fedora's keys alone are one file each.
// Packet keyrings, each framed whole, join into one sequence of packets in one private copy; a
// keybox keeps a copy of its own.
class PublisherCopies {
 public:
  void Add(const KeyringOrigin& origin, LookedAt looked) {
    // A publisher's keyring too large to look at is not read at all: its keys could not be told.
    if (looked.oversized) return;
    looked_.push_back({origin, std::move(looked)});
  }

  void AddTo(CheckKeyrings& set) {
    std::string joined;
    for (const auto& [origin, looked] : looked_) {
      if (!IsKeybox(looked)) joined += looked.binary;
    }
    std::unique_ptr<TemporaryFile> joined_copy;
    if (!joined.empty()) {
      if (std::optional<TemporaryFile> copy = TemporaryFile::Create(joined))
        joined_copy = std::make_unique<TemporaryFile>(std::move(*copy));
    }
    const std::string joined_path = joined_copy ? joined_copy->path() : std::string();
    for (auto& [origin, looked] : looked_) {
      if (IsKeybox(looked)) {
        AddCopy(set, origin, std::move(looked));
      } else if (!joined_path.empty()) {
        KeyringOrigin own = origin;
        own.file = looked.file;
        set.Add(CheckKeyring{std::move(own), joined_path, std::move(looked.keys)},
                std::move(joined_copy));
      }
    }
  }

 private:
  static bool IsKeybox(const LookedAt& looked) {
    return formats::KeyringFormOf(looked.binary) == formats::KeyringForm::kKeybox;
  }
  std::vector<std::pair<KeyringOrigin, LookedAt>> looked_;
};

void AddUser(CheckKeyrings& set, const KeyringOrigin& origin, LookedAt looked) {
  // The verifier reads binary keyrings only: an armoured one is handed on as its packets.
  if (looked.armoured) {
    AddCopy(set, origin, std::move(looked));
    return;
  }
  // The user's keyrings are GnuPG's to change: the verifier reads them where they are.
  KeyringOrigin own = origin;
  own.file = looked.file;
  set.Add(CheckKeyring{std::move(own), looked.file, std::move(looked.keys)}, nullptr);
}

// The table that the tests put in place of the system's: "PACKAGE<TAB>PATH" lines.
std::vector<PublisherKeyring> TestTable(std::string_view text) {
  std::vector<PublisherKeyring> table;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    table.push_back(PublisherKeyring{KeyringOrigin::Owner::kPublisher,
                                     std::string(line.substr(0, tab)),
                                     {},
                                     std::string(line.substr(tab + 1))});
  }
  return table;
}

}  // namespace

std::vector<PublisherKeyring> PublisherKeyringTable() {
  if (const char* stand_in = std::getenv(kTestTableVariable)) return TestTable(stand_in);
  return SystemPublisherKeyrings();
}

CheckKeyrings::CheckKeyrings() = default;
CheckKeyrings::CheckKeyrings(CheckKeyrings&&) noexcept = default;
CheckKeyrings& CheckKeyrings::operator=(CheckKeyrings&&) noexcept = default;
CheckKeyrings::~CheckKeyrings() = default;

std::vector<std::string> CheckKeyrings::Paths() const {
  std::vector<std::string> paths;
  for (const CheckKeyring& keyring : keyrings_) {
    // The publishers' packet keyrings share one copy.
    if (std::find(paths.begin(), paths.end(), keyring.path) == paths.end())
      paths.push_back(keyring.path);
  }
  return paths;
}

void CheckKeyrings::Add(CheckKeyring keyring, std::unique_ptr<TemporaryFile> copy) {
  keyrings_.push_back(std::move(keyring));
  if (copy) copies_.push_back(std::move(copy));
}

CheckKeyrings KeyringsForCheck(const std::vector<std::string>& user_keyrings,
                               std::chrono::milliseconds patience) {
  const Clock::time_point deadline = Clock::now() + patience;
  // Every look starts at once, so that one that hangs costs the others nothing.
  // Even the table is read away from the caller: on Windows it is a file beside the program.
  Detached<std::vector<PublisherKeyring>> table_look(PublisherKeyringTable);
  std::vector<PublisherKeyring> rows;
  if (table_look.Wait(patience)) {
    try {
      rows = table_look.Take();
    } catch (...) {
      rows.clear();
    }
  }
  std::vector<Look> table;
  for (const PublisherKeyring& row : rows) table.push_back(StartTableLook(row));
  std::vector<Look> user;
  for (const std::string& path : user_keyrings) user.push_back(StartUserLook(path));

  CheckKeyrings set;
  const auto add_table = [&] {
    PublisherCopies copies;
    for (Look& look : table) {
      for (LookedAt& looked : Finish(look, deadline)) copies.Add(look.origin, std::move(looked));
    }
    copies.AddTo(set);
  };
  const auto add_user = [&] {
    for (Look& look : user) {
      for (LookedAt& looked : Finish(look, deadline)) AddUser(set, look.origin, std::move(looked));
    }
  };
  if (UserKeyringsFirst()) {
    add_user();
    add_table();
  } else {
    add_table();
    add_user();
  }
  return set;
}

}  // namespace platform
