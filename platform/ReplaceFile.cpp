/*
 * Gives ReplaceRefusal an error category of its own, so that a refusal travels in the same
 * std::error_code as a system error.
 */
#include "platform/ReplaceFile.h"

namespace platform {
namespace {

class ReplaceRefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "sumvera-replace"; }
  std::string message(int value) const override {
    switch (static_cast<ReplaceRefusal>(value)) {
      case ReplaceRefusal::kForeignLink:
        return "Not followed: a symbolic link of another user has this name";
    }
    return "Refused";
  }
};

}  // namespace

std::error_code make_error_code(ReplaceRefusal refusal) {
  // An error code keeps a pointer to its category, and categories compare by address: hence one
  // static instance.
  static const ReplaceRefusalCategory category;
  return {static_cast<int>(refusal), category};
}

}  // namespace platform
