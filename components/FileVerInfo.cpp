#include "components/FileVerInfo.h"

TFileVerInfo::TFileVerInfo(QObject* owner) : QObject(owner) {}
TFileVerInfo::~TFileVerInfo() = default;

void TFileVerInfo::SetFileName(const std::string& Value) {
  FFileName = Value;
  FVersionData.reset();
  FHasVersionInfo = false;
  FVersionData = platform::ReadVersionBlock(FFileName);
  FHasVersionInfo = FVersionData.has_value();
}

std::string TFileVerInfo::GetTranslation() const {
  return {};
}
std::string TFileVerInfo::QueryValue(const std::string& /*path*/) const {
  return {};
}
std::string TFileVerInfo::GetVersionValue(const std::string& Key) const {
  return QueryValue("\\StringFileInfo\\" + GetTranslation() + "\\" + Key);
}
std::string TFileVerInfo::GetFileVersion() const {
  return GetVersionValue("FileVersion");
}
std::string TFileVerInfo::GetProductVersion() const {
  return GetVersionValue("ProductVersion");
}
void TFileVerInfo::Loaded() {}
