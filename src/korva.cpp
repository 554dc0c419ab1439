#include "korva.hpp"

namespace korva {
// Version of the component's type library.
extern const double kEngineVersion = 1.03;
}  // namespace korva
