#include "platform/win/Clipboard.hpp"

#include <map>

#include "platform/win/Gdi.hpp"

namespace korva::win {

namespace {

struct State {
  bool open = false;
  HWND owner = 0;
  std::map<uint32_t, int32_t> data;
  ClipboardControl control;

  void Clear() {
    for (auto& [format, handle] : data)
      if (format == CF_BITMAP) DeleteObject(handle);
    data.clear();
  }
};

State& S() {
  thread_local State s;
  return s;
}

}  // namespace

int32_t OpenClipboard(HWND owner) {
  State& s = S();
  if (s.control.refuseOpen) return 0;
  if (s.open && s.owner != owner) return 0;
  s.open = true;
  s.owner = owner;
  return 1;
}

int32_t CloseClipboard() {
  State& s = S();
  if (!s.open) return 0;
  s.open = false;
  return 1;
}

int32_t EmptyClipboard() {
  State& s = S();
  if (!s.open) return 0;
  s.Clear();
  return 1;
}

int32_t SetClipboardData(uint32_t format, int32_t handle) {
  State& s = S();
  if (!s.open || s.control.refuseData || format != CF_BITMAP || GetObjectType(handle) != OBJ_BITMAP) return 0;
  auto it = s.data.find(format);
  if (it != s.data.end() && it->second != handle) DeleteObject(it->second);
  s.data[format] = handle;
  return handle;
}

int32_t GetClipboardData(uint32_t format) {
  State& s = S();
  auto it = s.data.find(format);
  return it == s.data.end() ? 0 : it->second;
}

int32_t IsClipboardFormatAvailable(uint32_t format) { return S().data.count(format) ? 1 : 0; }

ClipboardControl& TheClipboardControl() { return S().control; }

void ResetClipboard() {
  State& s = S();
  s.Clear();
  s.open = false;
  s.owner = 0;
  s.control = ClipboardControl{};
}

}  // namespace korva::win
