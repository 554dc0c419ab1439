#pragma once
// The whole public interface of the Korva engine: the run time, the records, the platform
// environment a host configures and every public class.

#include "platform/runtime/Array.hpp"
#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Random.hpp"
#include "platform/runtime/Text.hpp"
#include "platform/runtime/Variant.hpp"

#include "platform/win/Clipboard.hpp"
#include "platform/win/Desktop.hpp"
#include "platform/win/Gdi.hpp"
#include "platform/win/Input.hpp"
#include "platform/win/Picture.hpp"
#include "platform/win/forms/Forms.hpp"
#include "platform/win/PngWriter.hpp"

#include "platform/dx/D3DConstants.hpp"
#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/dx/DITypes.hpp"
#include "platform/dx/DXErrors.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/DirectInput7.hpp"
#include "platform/dx/DirectSound3DListener.hpp"
#include "platform/dx/DirectX7.hpp"
#include "platform/dx/Platform.hpp"

#include "math/GLOB.hpp"
#include "math/Korva_COLLISION_DETECTION_algorytme.hpp"
#include "math/cCOLLISION.hpp"
#include "math/cMATH.hpp"
#include "math/ztimer.hpp"

#include "images/PCX.hpp"
#include "images/cDIBSection.hpp"

#include "engine/DeviceDIALOGUE.hpp"
#include "engine/korva_DX7.hpp"
#include "models/cKorva_MDLfile.hpp"
