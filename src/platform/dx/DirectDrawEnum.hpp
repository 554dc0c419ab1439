#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// Enumeration of the display drivers (GetDDEnum of the root object). Items are 1-based;
/// an index outside 1..GetCount raises DDERR_INVALIDPARAMS.
class DirectDrawEnum : public rt::Object {
 public:
  /// One driver as listed.
  struct Driver {
    /// Its description, name and GUID.
    ///@{
    std::string description;
    std::string name;
    std::string guid;
    ///@}
  };
  /// Made by DirectX7::GetDDEnum.
  explicit DirectDrawEnum(std::vector<Driver> drivers) : drivers_(std::move(drivers)) {}

  /// The number of drivers.
  int32_t GetCount() const { return static_cast<int32_t>(drivers_.size()); }
  /// Driver index's description, name and GUID; an index outside 1 .. GetCount raises
  /// DDERR_INVALIDPARAMS.
  ///@{
  std::string GetDescription(int32_t index) const;
  std::string GetName(int32_t index) const;
  std::string GetGuid(int32_t index) const;
  ///@}

 private:
  const Driver& At(int32_t index) const;
  std::vector<Driver> drivers_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
