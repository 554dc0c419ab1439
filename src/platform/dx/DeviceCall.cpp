/*
 * Turns a recorded call into one line of text.
 */
#include "platform/dx/DeviceCall.hpp"

#include <cmath>
#include <cstdio>

namespace korva::dx {

std::string DeviceCall::ToString() const {
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    double v = args[i];
    char buf[40];
    // Below 1e15 a whole number prints exactly; larger values, NaN and infinities take the short
    // %.9g form.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
      std::snprintf(buf, sizeof buf, "%.0f", v);
    else
      std::snprintf(buf, sizeof buf, "%.9g", v);
    s += buf;
  }
  return s + ")";
}

}  // namespace korva::dx
