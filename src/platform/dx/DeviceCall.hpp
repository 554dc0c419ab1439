#pragma once
#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)
namespace korva::dx {

/// One recorded call of a 3D device: its member name and its arguments in order, records
/// flattened field by field (a matrix gives 16 numbers, a material 17, a light 26, a
/// viewport 6). Integers and floats are held exactly; a surface argument is its serial
/// number (0 for Nothing). Draw calls record type, vertex format, counts and flags.
struct DeviceCall {
  /// The member called ("SetRenderState") and its arguments.
  ///@{
  std::string name;
  std::vector<double> args;
  ///@}

  /// "SetRenderState(27, 1)": integers as integers, other values with up to 9 digits.
  std::string ToString() const;
  /// Same member, same arguments.
  bool operator==(const DeviceCall& o) const { return name == o.name && args == o.args; }
};

}  // namespace korva::dx
#pragma GCC visibility pop
