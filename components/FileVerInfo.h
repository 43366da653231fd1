#pragma once
// TFileVerInfo: reads the version resource of one file (a Windows executable image) when FileName
// is assigned and answers for its product and file version from that copy.

#include <optional>
#include <string>

#include "platform/FileVersion.h"

class TFileVerInfo {
 public:
  TFileVerInfo();
  ~TFileVerInfo();
  TFileVerInfo(const TFileVerInfo&) = delete;
  TFileVerInfo& operator=(const TFileVerInfo&) = delete;

  // The file whose version resource is held. Assigning reads the resource anew, always, also for
  // the name already held; the previous file's data never survives an assignment.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value);
  // The same with the resource already read by FileVersionData::Load (none when it could not
  // be), so that the reading can happen away from the caller's thread.
  void SetFileName(const std::string& Value, std::optional<platform::FileVersionData> Data);

  // True when the version resource of FileName was read.
  bool HasVersionInfo() const { return FHasVersionInfo; }

  // First entry of the translation list as 8 upper-case hex digits ("041104B0"), or empty.
  std::string GetTranslation() const;
  // Text at a path inside the resource ("\StringFileInfo\041104B0\FileVersion"), in the
  // locale's encoding, or empty. The path is in the locale's encoding too.
  std::string QueryValue(const std::string& path) const;
  // Text of a key in the string table named by the first translation, or empty. There is no
  // fallback to another table: a key that this table lacks has no value.
  std::string GetVersionValue(const std::string& Key) const;
  std::string GetFileVersion() const;
  std::string GetProductVersion() const;

  // Called once the owner has set the component up: an empty FileName becomes the program's
  // own executable.
  void Loaded();

 private:
  std::optional<platform::FileVersionData> FVersionData;
  std::string FFileName;
  bool FHasVersionInfo = false;
};
