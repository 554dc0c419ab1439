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

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DirectX7.hpp"

#include "math/GLOB.hpp"
