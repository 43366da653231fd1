#pragma once
// The owner of one system resource (a POSIX descriptor, a Windows handle), so that every way out
// of a function releases what it acquired. Each system names its resources' traits:
//   struct Traits {
//     using Value = ...;               // the system's name for the resource
//     static Value Empty();            // what stands for none
//     static bool IsHeld(Value value); // true when `value` names a resource
//     static void Free(Value value);   // releases a held resource
//   };

namespace platform {

template <typename Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  UniqueResource() = default;
  explicit UniqueResource(Value value) : value_(value) {}
  ~UniqueResource() { Reset(); }
  UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Value get() const { return value_; }
  explicit operator bool() const { return Traits::IsHeld(value_); }
  // Gives the resource up to the caller, who releases it then.
  Value Release() {
    const Value value = value_;
    value_ = Traits::Empty();
    return value;
  }
  void Reset(Value value = Traits::Empty()) {
    if (Traits::IsHeld(value_)) Traits::Free(value_);
    value_ = value;
  }

 private:
  Value value_ = Traits::Empty();
};

}  // namespace platform
