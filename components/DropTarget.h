#pragma once
// TFileDrop: makes one control accept files dropped from the desktop (the file manager, Explorer)
// and hands their full paths, in the order of the drop, to the form through OnDropFiles. Paths are
// bytes exactly as the system names the files: the locale's bytes on POSIX, UTF-8 on Windows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWinControl;
class TFileDrop;

// The drop event: the component, its control at the time of the drop, and the dropped paths.
using TFileDropEvent = std::function<void(TFileDrop* Sender, TWinControl* Target,
                                          const std::vector<std::string>& DropFiles)>;

class TFileDrop {
 public:
  TFileDrop();
  ~TFileDrop();
  TFileDrop(const TFileDrop&) = delete;
  TFileDrop& operator=(const TFileDrop&) = delete;

  // The control whose drops are delivered, or nullptr. The component lets go of a control that
  // is destroyed before it.
  TWinControl* Control() const;
  void SetControl(TWinControl* Value);

  // Whether the control accepts drops now. While it does not, a drop is refused and the control
  // does not take the paths as text either.
  bool Active() const;
  void SetActive(bool Value);

  // Raised for every drop of files onto the control while Active.
  TFileDropEvent OnDropFiles;

  // The paths of the last drop on this component.
  const std::vector<std::string>& DropFiles() const;

  struct Impl;

 private:
  // Hands a drop's paths to OnDropFiles, unless the component was switched off or let go of its
  // control since the drop began.
  void Deliver(std::vector<std::string> paths);
  // The control is being destroyed: the component lets go of it without a call on it.
  void ControlGone();

  TWinControl* control_ = nullptr;
  bool active_ = true;
  std::vector<std::string> files_;
  std::unique_ptr<Impl> impl_;
};
