#pragma once
#include <cstdint>
#include <string>

#include "platform/dx/retained/XScene.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva::dx {

/// A retained-mode frame: what it loaded from .x files, with the transforms of the file's
/// frames, for a mesh builder to take.
class Direct3DRMFrame3 : public rt::Object {
 public:
  /// Loads the file's first frame or mesh below this frame (the options name the first object;
  /// the texture callback is not used: the retained mode loads no pictures). A missing file
  /// raises D3DRMERR_FILENOTFOUND, a damaged one D3DRMERR_BADFILE, a file without a frame or a
  /// mesh D3DRMERR_NOTFOUND.
  void Load(const std::string& filename, const rt::Variant& id = rt::Variant(std::string()), int32_t options = 0,
            const rt::Ref<rt::Object>& callback = nullptr, const rt::Variant& arg = rt::Variant());

  /// What Load read: the frame tree with its meshes.
  const xfile::XFrame& Content() const { return content_; }

 private:
  xfile::XFrame content_;
};

}  // namespace korva::dx
#pragma GCC visibility pop
