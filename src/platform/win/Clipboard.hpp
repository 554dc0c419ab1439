#pragma once
// The clipboard of the Windows stand-in: in memory, one per host thread. Data placed on it
// belongs to it; emptying it deletes the bitmaps it holds.
#include <cstdint>

#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva::win {

/// The one clipboard format: a bitmap handle.
inline constexpr uint32_t CF_BITMAP = 2;

/// Nonzero when the clipboard was free (or already open by the same owner).
int32_t OpenClipboard(HWND owner);
/// Closes the clipboard; 0 when it was not open.
int32_t CloseClipboard();
/// Deletes what the clipboard holds; the clipboard must be open.
int32_t EmptyClipboard();
/// CF_BITMAP only: returns the handle when accepted (the clipboard then owns the bitmap),
/// 0 when refused (clipboard not open, not a bitmap, or refusal switched on).
int32_t SetClipboardData(uint32_t format, int32_t handle);
/// The handle held for a format (0 when none); the clipboard keeps owning it.
int32_t GetClipboardData(uint32_t format);
/// Nonzero when the clipboard holds data of format.
int32_t IsClipboardFormatAvailable(uint32_t format);

/// Switches for tests: refuse opening, refuse data.
struct ClipboardControl {
  /// OpenClipboard fails; SetClipboardData refuses.
  ///@{
  bool refuseOpen = false;
  bool refuseData = false;
  ///@}
};
/// The switches of the calling thread.
ClipboardControl& TheClipboardControl();
/// Empties the clipboard and closes it (for tests).
void ResetClipboard();

}  // namespace korva::win
#pragma GCC visibility pop
