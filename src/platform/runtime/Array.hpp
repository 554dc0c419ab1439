#pragma once
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/runtime/Error.hpp"

#pragma GCC visibility push(default)
namespace korva::rt {

/// Largest size in bytes a dynamic array accepts before reporting out of memory; the element
/// count also stays within a Long.
inline constexpr int64_t kMaxArrayBytes = int64_t(1) << 32;

namespace detail {
/// An element count beyond the size limits raises 7.
template <class T>
void CheckCount(int64_t n) {
  if (n > std::numeric_limits<int32_t>::max() || n > kMaxArrayBytes / static_cast<int64_t>(sizeof(T)))
    Raise(errOutOfMemory);
}
/// Element count of lb To ub, or error 9 for an empty range; 7 beyond the size limits.
template <class T>
int64_t CheckedExtent(int32_t lbound, int32_t ubound) {
  if (ubound < lbound) Raise(errSubscript);
  const int64_t n = static_cast<int64_t>(ubound) - lbound + 1;
  CheckCount<T>(n);
  return n;
}
/// Resizes v to n elements; a failed allocation raises 7.
template <class T>
void Resize(std::vector<T>& v, size_t n) {
  try {
    v.resize(n);
  } catch (const std::bad_alloc&) {
    Raise(errOutOfMemory);
  } catch (const std::length_error&) {
    Raise(errOutOfMemory);
  }
}
}  // namespace detail

/// Dynamic array of the run time: own lower and upper bound, an undimensioned state,
/// ReDim with and without Preserve, Erase. Access outside the bounds raises 9.
template <class T>
class Array {
 public:
  Array() = default;
  /// A(lbound To ubound); a range above the size limits raises 7, an empty one 9.
  Array(int32_t lbound, int32_t ubound) { ReDim(lbound, ubound); }

  /// Whether the array has bounds (after ReDim, before Erase).
  bool IsDimensioned() const noexcept { return dimensioned_; }
  /// The lower and upper bound; an undimensioned array raises 9.
  ///@{
  int32_t LBound() const {
    if (!dimensioned_) Raise(errSubscript);
    return lb_;
  }
  int32_t UBound() const {
    if (!dimensioned_) Raise(errSubscript);
    return static_cast<int32_t>(static_cast<int64_t>(lb_) + static_cast<int64_t>(data_.size()) - 1);
  }
  ///@}
  /// Element count (0 when undimensioned).
  int32_t Count() const noexcept { return static_cast<int32_t>(data_.size()); }

  /// ReDim a(lb To ub): discards the contents; elements start zeroed / default.
  void ReDim(int32_t lbound, int32_t ubound) {
    const auto n = static_cast<size_t>(detail::CheckedExtent<T>(lbound, ubound));
    std::vector<T> fresh;
    detail::Resize(fresh, n);
    data_.swap(fresh);
    lb_ = lbound;
    dimensioned_ = true;
  }
  /// ReDim a(0 To ubound).
  void ReDim(int32_t ubound) { ReDim(0, ubound); }

  /// ReDim Preserve: keeps the elements that stay within the new bounds.
  void ReDimPreserve(int32_t lbound, int32_t ubound) {
    if (!dimensioned_) {
      ReDim(lbound, ubound);
      return;
    }
    if (lbound != lb_) Raise(errSubscript);  // only the last bound may change
    detail::Resize(data_, static_cast<size_t>(detail::CheckedExtent<T>(lbound, ubound)));
  }
  /// ReDim Preserve of the last bound; the lower bound is kept (0 when undimensioned).
  void ReDimPreserve(int32_t ubound) { ReDimPreserve(dimensioned_ ? lb_ : 0, ubound); }

  /// Erase: drops the elements and leaves the array undimensioned.
  void Erase() noexcept {
    std::vector<T>().swap(data_);
    dimensioned_ = false;
    lb_ = 0;
  }

  /// Element i; outside the bounds or undimensioned raises 9.
  ///@{
  T& operator()(int32_t i) { return data_[Index(i)]; }
  const T& operator()(int32_t i) const { return data_[Index(i)]; }
  T& operator[](int32_t i) { return data_[Index(i)]; }
  const T& operator[](int32_t i) const { return data_[Index(i)]; }
  ///@}

  /// Checks that lo..hi lies inside the bounds (raises 9 otherwise); for whole-range reads.
  void CheckRange(int32_t lo, int32_t hi) const {
    if (!dimensioned_ || lo > hi) Raise(errSubscript);
    Index(lo);
    Index(hi);
  }

  /// The elements in order, for whole-range work (no bounds check).
  ///@{
  T* data() noexcept { return data_.data(); }
  const T* data() const noexcept { return data_.data(); }
  std::vector<T>& vector() noexcept { return data_; }
  const std::vector<T>& vector() const noexcept { return data_; }
  ///@}

 private:
  size_t Index(int32_t i) const {
    if (!dimensioned_) Raise(errSubscript);
    int64_t k = static_cast<int64_t>(i) - lb_;
    if (k < 0 || k >= static_cast<int64_t>(data_.size())) Raise(errSubscript);
    return static_cast<size_t>(k);
  }

  int32_t lb_ = 0;
  std::vector<T> data_;
  bool dimensioned_ = false;
};

/// Two-dimensional dynamic array a(lb1 To ub1, lb2 To ub2); the first index varies fastest.
template <class T>
class Array2 {
 public:
  Array2() = default;
  /// A(lb1 To ub1, lb2 To ub2); a range above the size limits raises 7, an empty one 9.
  Array2(int32_t lb1, int32_t ub1, int32_t lb2, int32_t ub2) { ReDim(lb1, ub1, lb2, ub2); }

  /// Whether the array has bounds.
  bool IsDimensioned() const noexcept { return dimensioned_; }
  /// The lower and upper bound of dimension dim (1 or 2); an undimensioned array or another dim raises 9.
  ///@{
  int32_t LBound(int dim = 1) const {
    if (!dimensioned_ || dim < 1 || dim > 2) Raise(errSubscript);
    return dim == 1 ? lb1_ : lb2_;
  }
  int32_t UBound(int dim = 1) const {
    if (!dimensioned_ || dim < 1 || dim > 2) Raise(errSubscript);
    return static_cast<int32_t>(dim == 1 ? int64_t{lb1_} + n1_ - 1 : int64_t{lb2_} + n2_ - 1);
  }
  ///@}

  /// ReDim a(lb1 To ub1, lb2 To ub2): discards the contents.
  void ReDim(int32_t lb1, int32_t ub1, int32_t lb2, int32_t ub2) {
    const int64_t n1 = detail::CheckedExtent<T>(lb1, ub1), n2 = detail::CheckedExtent<T>(lb2, ub2);
    // Each extent is below 2^31, so the product cannot wrap.
    detail::CheckCount<T>(n1 * n2);
    std::vector<T> fresh;
    detail::Resize(fresh, static_cast<size_t>(n1 * n2));
    data_.swap(fresh);
    lb1_ = lb1;
    lb2_ = lb2;
    n1_ = static_cast<int32_t>(n1);
    n2_ = static_cast<int32_t>(n2);
    dimensioned_ = true;
  }
  /// Drops the elements and leaves the array undimensioned.
  void Erase() noexcept {
    std::vector<T>().swap(data_);
    dimensioned_ = false;
  }

  /// Element (i, j); outside the bounds or undimensioned raises 9.
  ///@{
  T& operator()(int32_t i, int32_t j) { return data_[Index(i, j)]; }
  const T& operator()(int32_t i, int32_t j) const { return data_[Index(i, j)]; }
  ///@}
  /// The elements, first index fastest (no bounds check).
  T* data() noexcept { return data_.data(); }

 private:
  size_t Index(int32_t i, int32_t j) const {
    if (!dimensioned_) Raise(errSubscript);
    int64_t a = static_cast<int64_t>(i) - lb1_, b = static_cast<int64_t>(j) - lb2_;
    if (a < 0 || a >= n1_ || b < 0 || b >= n2_) Raise(errSubscript);
    return static_cast<size_t>(b * n1_ + a);
  }
  int32_t lb1_ = 0, lb2_ = 0, n1_ = 0, n2_ = 0;
  std::vector<T> data_;
  bool dimensioned_ = false;
};

}  // namespace korva::rt
#pragma GCC visibility pop
