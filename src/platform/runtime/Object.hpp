#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/runtime/Error.hpp"

#pragma GCC visibility push(default)
namespace korva::rt {

/// Base of every automation object: intrusive reference count, COM style.
/// The destructor is the class's terminate event and never throws.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  /// Takes a reference.
  void AddRef() const noexcept { ++refs_; }
  /// Drops a reference; the last one destroys the object.
  void Release() const noexcept {
    if (--refs_ == 0) delete this;
  }
  /// The number of references held.
  int32_t RefCount() const noexcept { return refs_; }

 private:
  mutable int32_t refs_ = 0;
};

/// An object reference; a null reference is Nothing. Use through -> raises 91 when not set.
template <class T>
class Ref {
 public:
  /// Nothing.
  ///@{
  Ref() noexcept = default;
  Ref(std::nullptr_t) noexcept {}
  ///@}
  /// Takes a reference to p.
  explicit Ref(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  /// Copies take a reference, moves pass it on.
  ///@{
  Ref(const Ref& o) noexcept : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) noexcept : p_(o.get()) {
    if (p_) p_->AddRef();
  }
  ///@}
  ~Ref() {
    if (p_) p_->Release();
  }
  /// Set x = y: the old object is released.
  ///@{
  Ref& operator=(const Ref& o) noexcept {
    Ref(o).swap(*this);
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    Ref(std::move(o)).swap(*this);
    return *this;
  }
  Ref& operator=(std::nullptr_t) noexcept {
    Ref().swap(*this);
    return *this;
  }
  ///@}
  /// Exchanges the two references.
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  /// The object, or null for Nothing.
  T* get() const noexcept { return p_; }
  /// The object; Nothing raises 91.
  ///@{
  T* operator->() const {
    if (!p_) Raise(errObjectNotSet);
    return p_;
  }
  T& operator*() const {
    if (!p_) Raise(errObjectNotSet);
    return *p_;
  }
  ///@}
  /// Whether the reference is set.
  explicit operator bool() const noexcept { return p_ != nullptr; }
  /// Is Nothing.
  bool IsNothing() const noexcept { return p_ == nullptr; }

  /// Is: the two references name one object.
  ///@{
  template <class U>
  bool operator==(const Ref<U>& o) const noexcept {
    return static_cast<const void*>(p_) == static_cast<const void*>(o.get());
  }
  bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
  ///@}

 private:
  T* p_ = nullptr;
};

/// Creates an object (New of the run time).
template <class T, class... A>
Ref<T> New(A&&... args) {
  return Ref<T>(new T(std::forward<A>(args)...));
}

/// Checked cast of a reference (Set x = y between interfaces): Nothing when the type differs.
template <class T, class U>
Ref<T> Cast(const Ref<U>& r) {
  return Ref<T>(dynamic_cast<T*>(r.get()));
}

/// The null reference.
inline constexpr std::nullptr_t Nothing = nullptr;

}  // namespace korva::rt
#pragma GCC visibility pop
