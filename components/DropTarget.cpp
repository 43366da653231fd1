// What the drop target means on every widget set: its control, whether it accepts drops, and the
// paths of the last drop. The widget set registers the control and receives the drops
// (components/WidgetSetHooks.h).

#include "components/DropTarget.h"

#include <utility>

#include "components/WidgetSetHooks.h"

TWinControl* TFileDrop::Control() const {
  return control_;
}

void TFileDrop::SetControl(TWinControl* Value) {
  if (Value == control_) return;
  // The old control stops accepting drops before it is let go; the new one takes the state over.
  const bool active = active_;
  SetActive(false);
  if (control_ != nullptr) {
    impl_->Detach();
    control_ = nullptr;
  }
  if (Value != nullptr) {
    control_ = Value;
    impl_->Attach(*Value, active_);
  }
  SetActive(active);
}

bool TFileDrop::Active() const {
  return active_;
}

void TFileDrop::SetActive(bool Value) {
  if (Value == active_) return;
  active_ = Value;
  if (control_ != nullptr) impl_->AcceptDrops(active_);
}

const std::vector<std::string>& TFileDrop::DropFiles() const {
  return files_;
}

void TFileDrop::Deliver(std::vector<std::string> paths) {
  if (!active_ || control_ == nullptr) return;
  files_ = std::move(paths);
  if (OnDropFiles) OnDropFiles(this, control_, files_);
}

void TFileDrop::ControlGone() {
  control_ = nullptr;
}

TFileDrop::TFileDrop() : impl_(widgetset::NewDropTarget(*this)) {}

TFileDrop::~TFileDrop() {
  SetActive(false);
  SetControl(nullptr);
}
