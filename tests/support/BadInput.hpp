#pragma once
// Bad input at a class's interface as a table: each row names the member and its arguments and
// says how the call must end, an error number or no error (then its check must hold, typically
// "state unchanged" or "the value is carried"). A crash, a hang or a sanitizer report fails the
// whole program, so every row runs in the open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace korva::test {

inline constexpr int32_t kNoError = 0;
inline const float kNaN = std::numeric_limits<float>::quiet_NaN();
inline const float kInf = std::numeric_limits<float>::infinity();

struct BadInputRow {
  const char* member;
  const char* arguments;
  int32_t expected;                   // the error number raised, or kNoError
  std::function<void()> call;
  std::function<bool()> check = {};   // must hold after the call, whatever it raised
};

// A row's call that draws: it runs inside a scene of the device, and the scene ends whatever
// the call raises, so that the next row starts outside a scene.
template <class DeviceRef>
std::function<void()> InScene(const DeviceRef& dev, std::function<void()> draw) {
  return [dev, draw] {
    dev->BeginScene();
    struct End {
      const DeviceRef& d;
      ~End() { d->EndScene(); }
    } end{dev};
    draw();
  };
}

inline void RunBadInput(const char* cls, const std::vector<BadInputRow>& rows) {
  for (const auto& row : rows) {
    const std::string what = std::string(cls) + "::" + row.member + "(" + row.arguments + ")";
    SCOPED_TRACE(what);
    int32_t got = kNoError;
    try {
      row.call();
    } catch (const rt::Error& e) {
      got = e.Number();
    }
    if (got != row.expected) ADD_FAILURE() << what << " raised " << got << ", expected " << row.expected;
    if (row.check) {
      EXPECT_TRUE(row.check()) << what << ": the check after the call fails";
    }
  }
}

}  // namespace korva::test
