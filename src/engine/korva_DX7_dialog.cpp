/*
 * Passes the engine object and a window handle to the device dialogue's INIT_enum.
 */
#include "engine/DeviceDIALOGUE.hpp"
#include "engine/korva_DX7.hpp"

namespace korva {

rt::Variant korva_DX7::INIT_ShowDialog(win::HWND Hand) {
  DeviceDIALOGUE::Instance()->INIT_enum(rt::Ref<korva_DX7>(this), Hand);
  return rt::Variant();
}

}  // namespace korva
