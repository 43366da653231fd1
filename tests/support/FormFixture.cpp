#include "FormFixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

FormFixture::FormFixture() {
  CurrentDigest.clear();
  CurrentDigestPath.clear();
  CurrentFileSize = 0;
  ProgramArguments.clear();
  form.Tag = 1;  // tests start analyses themselves; the command-line start has tests of its own
  if (!ShowAndWaitForWindow(form)) ADD_FAILURE() << "window not shown";
}

FormFixture::~FormFixture() = default;

std::vector<std::string> FormFixture::ReportLines() const {
  std::vector<std::string> lines;
  const std::string text = form.Memo1.Text();
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::string FormFixture::LastReportLine() const {
  return form.Memo1.LastLine();
}

std::string FormFixture::EnabledButtons() const {
  std::string states;
  for (const TButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                &form.Button5, &form.Button6, &form.Button7})
    states.push_back(button->Enabled() ? '1' : '0');
  return states;
}

void FormFixture::WhileBusy(std::function<bool()> action) {
  busy_action_ = std::make_unique<RepeatingAction>(std::move(action));
}

std::string FormFixture::SparseFile(const std::string& name, std::int64_t size) const {
  const std::string path = dir.File(name);
  if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
    throw std::runtime_error("cannot create " + path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  return path;
}
