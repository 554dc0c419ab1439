/*
 * Reads an .x file and appends its first top-level frame or mesh to this frame's content, passing
 * over objects of other kinds.
 */
#include "platform/dx/retained/Direct3DRMFrame3.hpp"

#include "platform/dx/retained/RMErrors.hpp"

namespace korva::dx {

void Direct3DRMFrame3::Load(const std::string& filename, const rt::Variant&, int32_t, const rt::Ref<rt::Object>&,
                            const rt::Variant&) {
  const xfile::Document doc = xfile::LoadFile(filename);
  for (size_t i = 0; i < doc.top.size(); ++i) {
    if (doc.topKinds[i] == xfile::Kind::Frame) {
      // Nothing is cleared first, so a second Load adds to the content.
      content_.frames.push_back(xfile::FrameOf(doc, doc.top[i]));
      return;
    }
    if (doc.topKinds[i] == xfile::Kind::Mesh) {
      content_.meshes.push_back(xfile::MeshOf(doc, doc.top[i]));
      return;
    }
  }
  rt::RaisePlatform(D3DRMERR_NOTFOUND);
}

}  // namespace korva::dx
