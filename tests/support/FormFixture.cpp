/*
 * Gives each test a shown main window with cleared program-wide values, and reads its report and
 * buttons back. The form member is built before the constructor body runs, so the resets follow
 * its construction but precede its showing.
 */
#include "FormFixture.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "CrLfLines.h"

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
  return CrLfLines(form.Memo1.Text());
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
  // Replaces any earlier action. The holder is declared after form, so it is destroyed before the
  // window that the action may use.
  busy_action_ = std::make_unique<RepeatingAction>(std::move(action));
}

std::string FormFixture::SparseFile(const std::string& name, std::int64_t size) const {
  const std::string path = dir.File(name);
  // The temporary stream closes when this condition ends, leaving an empty file for resize_file to
  // extend.
  if (!std::ofstream(path, std::ios::binary | std::ios::trunc))
    throw std::runtime_error("cannot create " + path);
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  return path;
}
