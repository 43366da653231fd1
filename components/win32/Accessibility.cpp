// What screen readers say of a window: annotations through the system's accessibility property
// service (Dynamic Annotation), for the controls whose own text does not say what they are.

// windows.h, which the system headers below need, comes with the widget set's own header.
#include "components/win32/WidgetSet.h"

#include <initguid.h>
// initguid.h first: the property identifiers are defined here.
#include <oleacc.h>

#include "components/win32/ToolkitText.h"

namespace {

// The service of this thread, released on every way out.
class PropertyService {
 public:
  PropertyService() {
    win32::StartComApartment();
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&service_))))
      service_ = nullptr;
  }
  ~PropertyService() {
    if (service_ != nullptr) service_->Release();
  }
  PropertyService(const PropertyService&) = delete;
  PropertyService& operator=(const PropertyService&) = delete;
  IAccPropServices* operator->() const { return service_; }
  explicit operator bool() const { return service_ != nullptr; }

 private:
  IAccPropServices* service_ = nullptr;
};

// Marks a window that has annotations, to be cleared as it goes.
constexpr wchar_t kAnnotatedProperty[] = L"Sumvera.Annotated";

void SetText(HWND window, const MSAAPROPID& property, const std::string& text) {
  win32::WhenShown(window, [window, property, wide = win32::ToWide(text)] {
    const PropertyService service;
    if (!service) return;
    if (SUCCEEDED(service->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                          property, wide.c_str())))
      SetPropW(window, kAnnotatedProperty, window);
  });
}

}  // namespace

void win32::SetAccessibleName(HWND window, const std::string& name) {
  SetText(window, PROPID_ACC_NAME, name);
}

void win32::SetAccessibleDescription(HWND window, const std::string& description) {
  SetText(window, PROPID_ACC_DESCRIPTION, description);
}

void win32::ClearAccessibleTexts(HWND window) {
  if (RemovePropW(window, kAnnotatedProperty) == nullptr) return;
  const PropertyService service;
  if (!service) return;
  MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
  service->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, properties,
                          static_cast<int>(std::size(properties)));
}
