#pragma once
#include "platform/dx/retained/Direct3DRMFrame3.hpp"
#include "platform/dx/retained/Direct3DRMMeshBuilder3.hpp"
#include "platform/runtime/Object.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// The retained-mode root: it makes mesh builders and frames. Only .x reading is offered.
class Direct3DRM3 : public rt::Object {
 public:
  /// An empty mesh builder.
  rt::Ref<Direct3DRMMeshBuilder3> CreateMeshBuilder() const { return rt::New<Direct3DRMMeshBuilder3>(); }
  /// A frame of its own (parent Nothing) or a child frame; the root serves loading only, so a
  /// child keeps no link to its parent.
  rt::Ref<Direct3DRMFrame3> CreateFrame(const rt::Ref<Direct3DRMFrame3>& parent) const {
    (void)parent;
    return rt::New<Direct3DRMFrame3>();
  }
};

}  // namespace korva::dx
#pragma GCC visibility pop
