#include "FormFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QStringList>
#include <stdexcept>

#include "app/ReportView.h"

FormFixture::FormFixture() {
  CurrentDigest.clear();
  CurrentDigestPath.clear();
  CurrentFileSize = 0;
  ProgramArguments.clear();
  form.Tag = 1;  // tests start analyses themselves; the command-line start has tests of its own
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) ADD_FAILURE() << "window not exposed";
  poller_.setInterval(1);
  QObject::connect(&poller_, &QTimer::timeout, &form, [this] {
    if (action_ && action_()) {
      action_ = nullptr;
      poller_.stop();
    }
  });
}

FormFixture::~FormFixture() {
  poller_.stop();
}

std::vector<std::string> FormFixture::ReportLines() const {
  std::vector<std::string> lines;
  const QString text = report::Text(form.Memo1);
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QStringLiteral("\r\n")))
    lines.push_back(line.toStdString());
  return lines;
}

std::string FormFixture::LastReportLine() const {
  return report::LastLine(form.Memo1).toStdString();
}

std::string FormFixture::EnabledButtons() const {
  std::string states;
  for (const QPushButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                    &form.Button5, &form.Button6, &form.Button7})
    states.push_back(button->isEnabled() ? '1' : '0');
  return states;
}

void FormFixture::WhileBusy(std::function<bool()> action) {
  action_ = std::move(action);
  poller_.start();
}

std::string FormFixture::SparseFile(const std::string& name, std::int64_t size) const {
  const std::string path = dir.File(name);
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const int result = ::ftruncate(fd, static_cast<off_t>(size));
  ::close(fd);
  if (result != 0) throw std::runtime_error("cannot size " + path);
  return path;
}
