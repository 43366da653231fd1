#pragma once
// TFileDrop: makes one control accept files dropped from the desktop and hands their full paths
// (as bytes, in the order of the drop) to the form through OnDropFiles.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class TFileDrop;

// The drop event: the component, its control at the time of the drop, and the dropped paths.
using TFileDropEvent = std::function<void(TFileDrop* Sender, QWidget* Target,
                                          const std::vector<std::string>& DropFiles)>;

class TFileDrop : public QObject {
  Q_OBJECT

 public:
  explicit TFileDrop(QObject* owner = nullptr);
  ~TFileDrop() override;

  // The control whose drops are delivered, or nullptr.
  QWidget* Control() const { return FControl; }
  void SetControl(QWidget* Value);

  // Whether the control accepts drops now.
  bool Active() const { return FActive; }
  void SetActive(bool Value);

  // Raised for every drop of local files onto the control.
  TFileDropEvent OnDropFiles;

  // The paths of the last drop on this component.
  const std::vector<std::string>& DropFiles() const { return FDropFiles; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Attach(QWidget* control);
  void Detach();
  void ControlDestroyed();

  QWidget* FControl = nullptr;
  bool FActive = true;
  std::vector<std::string> FDropFiles;
  QMetaObject::Connection FDestroyedConnection;
};
