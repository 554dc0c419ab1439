/*
 * Gives DirectX7 callers a new retained-mode root on each call.
 */
#include "platform/dx/retained/Direct3DRM3.hpp"

#include "platform/dx/DirectX7.hpp"

namespace korva::dx {

rt::Ref<Direct3DRM3> DirectX7::Direct3DRMCreate() const { return rt::New<Direct3DRM3>(); }

}  // namespace korva::dx
