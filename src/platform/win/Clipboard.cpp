/*
 * Keeps clipboard data in the state returned by TheClipboardState, which all functions here share.
 * A caller opens, empties or sets data, then closes; emptying and setting fail unless it is open,
 * while reading works either way.
 */
#include "platform/win/Clipboard.hpp"

#include <map>

#include "platform/win/ClipboardState.hpp"
#include "platform/win/Gdi.hpp"

namespace korva::win {

void ClipboardState::Clear() {
  // Bitmaps are deleted before the map forgets their handles, otherwise they would leak.
  for (auto& [format, handle] : data)
    if (format == CF_BITMAP) DeleteObject(handle);
  data.clear();
}

namespace {
ClipboardState& S() { return TheClipboardState(); }
}  // namespace

int32_t OpenClipboard(HWND owner) {
  ClipboardState& s = S();
  if (s.control.refuseOpen) return 0;
  // The same owner may open again, but opens are not counted: one close ends them all.
  if (s.open && s.owner != owner) return 0;
  s.open = true;
  s.owner = owner;
  return 1;
}

int32_t CloseClipboard() {
  ClipboardState& s = S();
  if (!s.open) return 0;
  s.open = false;
  return 1;
}

int32_t EmptyClipboard() {
  ClipboardState& s = S();
  if (!s.open) return 0;
  s.Clear();
  return 1;
}

int32_t SetClipboardData(uint32_t format, int32_t handle) {
  ClipboardState& s = S();
  if (!s.open || s.control.refuseData || format != CF_BITMAP || GetObjectType(handle) != OBJ_BITMAP) return 0;
  auto it = s.data.find(format);
  // Placing the handle already held must not delete it, or the clipboard would keep a dead bitmap.
  if (it != s.data.end() && it->second != handle) DeleteObject(it->second);
  s.data[format] = handle;
  return handle;
}

int32_t GetClipboardData(uint32_t format) {
  ClipboardState& s = S();
  auto it = s.data.find(format);
  return it == s.data.end() ? 0 : it->second;
}

int32_t IsClipboardFormatAvailable(uint32_t format) { return S().data.count(format) ? 1 : 0; }

ClipboardControl& TheClipboardControl() { return S().control; }

void ResetClipboard() {
  ClipboardState& s = S();
  s.Clear();
  s.open = false;
  s.owner = 0;
  s.control = ClipboardControl{};
}

}  // namespace korva::win
