#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineTestSupport.hpp"
#include "models/Mesh.hpp"
#include "models/MeshTable.hpp"
#include "platform/runtime/Error.hpp"

namespace korva {

// The private parts of Mesh and Motion that tests look at.
struct MeshTestAccess {
  static int16_t CurrentGroup(const Mesh& m) { return m.CurrentGroup_; }
  static win::RECT MakeRect(Mesh& m, const rt::Variant& l, const rt::Variant& t, const rt::Variant& r,
                            const rt::Variant& b) {
    return m.MakeRect(l, t, r, b);
  }
  static rt::Variant SplitLeadingNumber(Mesh& m, const rt::Variant& text, rt::Variant& rest) {
    return m.SplitLeadingNumber(text, rest);
  }
  static rt::Boolean Enabled(const Motion& mo) { return mo.Enabled_; }
  static float Gravity(const Motion& mo) { return mo.Gravity_; }
  static dx::D3DVECTOR Velocity(const Motion& mo) { return mo.Velocity_; }
};

namespace meshtest {

using enginetest::ErrorOf;

inline MeshRecord& RecordOf(const Mesh& m) { return MDLmod::MeshTable(m.GetMeshIndex()); }

}  // namespace meshtest
}  // namespace korva
