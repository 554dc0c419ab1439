#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korva::dx {

/// Result codes of the platform layer (HRESULT values). They reach the host unchanged as the
/// number of the raised error.
inline constexpr int32_t Hr(uint32_t v) { return static_cast<int32_t>(v); }
/// A DirectDraw-family result: facility 0x876 with code.
inline constexpr int32_t MakeDDHResult(uint32_t code) { return Hr(0x88760000u | code); }

/// Success, and the general codes the others share.
///@{
inline constexpr int32_t DD_OK = 0;
inline constexpr int32_t E_FAIL_ = Hr(0x80004005u);
inline constexpr int32_t E_NOTIMPL_ = Hr(0x80004001u);
inline constexpr int32_t E_OUTOFMEMORY_ = Hr(0x8007000Eu);
inline constexpr int32_t E_INVALIDARG_ = Hr(0x80070057u);
///@}

/// DirectDraw results.
///@{
inline constexpr int32_t DDERR_GENERIC = E_FAIL_;
inline constexpr int32_t DDERR_INVALIDPARAMS = E_INVALIDARG_;
inline constexpr int32_t DDERR_OUTOFMEMORY = E_OUTOFMEMORY_;
inline constexpr int32_t DDERR_UNSUPPORTED = E_NOTIMPL_;
inline constexpr int32_t DDERR_INVALIDMODE = MakeDDHResult(120);
inline constexpr int32_t DDERR_INVALIDOBJECT = MakeDDHResult(130);
inline constexpr int32_t DDERR_INVALIDPIXELFORMAT = MakeDDHResult(145);
inline constexpr int32_t DDERR_INVALIDRECT = MakeDDHResult(150);
inline constexpr int32_t DDERR_NOTFOUND = MakeDDHResult(255);
inline constexpr int32_t DDERR_SURFACELOST = MakeDDHResult(450);
inline constexpr int32_t DDERR_NOTLOCKED = MakeDDHResult(584);
inline constexpr int32_t DDERR_NOTFLIPPABLE = MakeDDHResult(582);
inline constexpr int32_t DDERR_NOCLIPPERATTACHED = MakeDDHResult(576);
inline constexpr int32_t DDERR_WASSTILLDRAWING = MakeDDHResult(540);
inline constexpr int32_t DDERR_CANTCREATEDC = MakeDDHResult(581);
inline constexpr int32_t DDERR_NODC = MakeDDHResult(586);
inline constexpr int32_t DDERR_NOTINITIALIZED = Hr(0x800401F0u);
inline constexpr int32_t DDERR_INVALIDCAPS = MakeDDHResult(100);
inline constexpr int32_t DDERR_CANNOTATTACHSURFACE = MakeDDHResult(110);
inline constexpr int32_t DDERR_SURFACEALREADYATTACHED = MakeDDHResult(410);
inline constexpr int32_t DDERR_SURFACEBUSY = MakeDDHResult(430);
inline constexpr int32_t DDERR_SURFACENOTATTACHED = MakeDDHResult(460);
inline constexpr int32_t DDERR_TOOBIGSIZE = MakeDDHResult(470);
inline constexpr int32_t DDERR_INVALIDDIRECTDRAWGUID = MakeDDHResult(561);
inline constexpr int32_t DDERR_INVALIDSURFACETYPE = MakeDDHResult(592);
inline constexpr int32_t DDERR_DCALREADYCREATED = MakeDDHResult(620);
inline constexpr int32_t DDERR_NOCOLORKEY = MakeDDHResult(215);
inline constexpr int32_t DDERR_NOTONMIPMAPSUBLEVEL = MakeDDHResult(603);
/// Our own: a picture file that cannot be read (missing, truncated, not a picture).
inline constexpr int32_t DDERR_PICTUREUNREADABLE = MakeDDHResult(3001);
///@}

/// Direct3D results.
///@{
inline constexpr int32_t D3DERR_INVALID_DEVICE = MakeDDHResult(705);
inline constexpr int32_t D3DERR_INITFAILED = MakeDDHResult(706);
inline constexpr int32_t D3DERR_INVALIDPRIMITIVETYPE = MakeDDHResult(2075);
inline constexpr int32_t D3DERR_INVALIDVERTEXTYPE = MakeDDHResult(2076);
inline constexpr int32_t D3DERR_LIGHT_SET_FAILED = MakeDDHResult(750);
inline constexpr int32_t D3DERR_LIGHTNOTENABLED = MakeDDHResult(2072);
inline constexpr int32_t D3DERR_SCENE_IN_SCENE = MakeDDHResult(770);
inline constexpr int32_t D3DERR_SCENE_NOT_IN_SCENE = MakeDDHResult(771);
inline constexpr int32_t D3DERR_NOTINBEGIN = MakeDDHResult(2054);
inline constexpr int32_t D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY = MakeDDHResult(2081);
inline constexpr int32_t D3DERR_ZBUFFER_NOTPRESENT = MakeDDHResult(2082);
inline constexpr int32_t D3DERR_STENCILBUFFER_NOTPRESENT = MakeDDHResult(2083);
inline constexpr int32_t D3DERR_VIEWPORTHASNODEVICE = MakeDDHResult(2085);
///@}

/// DirectInput results.
///@{
inline constexpr int32_t DIERR_NOTACQUIRED = Hr(0x8007000Cu);
inline constexpr int32_t DIERR_INPUTLOST = Hr(0x8007001Eu);
inline constexpr int32_t DIERR_DEVICENOTREG = Hr(0x80040154u);
inline constexpr int32_t DIERR_INVALIDPARAM = E_INVALIDARG_;
inline constexpr int32_t DIERR_NOTINITIALIZED = Hr(0x80070015u);
///@}

/// DirectSound results.
///@{
inline constexpr int32_t DSERR_INVALIDPARAM = E_INVALIDARG_;
inline constexpr int32_t DSERR_NODRIVER = MakeDDHResult(120 + 0x2000);
inline constexpr int32_t DSERR_BADFORMAT = MakeDDHResult(100 + 0x2000);
inline constexpr int32_t DSERR_CONTROLUNAVAIL = MakeDDHResult(30 + 0x2000);
inline constexpr int32_t DSERR_INVALIDCALL = MakeDDHResult(50 + 0x2000);
/// Our own: a sound file that is missing or cannot be read.
inline constexpr int32_t DSERR_FILEUNREADABLE = MakeDDHResult(3101);
///@}

/// Our own DirectMusic codes: a song file that cannot be opened, one that is not a standard
/// MIDI file of format 0 or 1 (or is damaged), a time or point out of range, a performance
/// used before Init, an argument that is not allowed.
///@{
inline constexpr int32_t DMUS_E_LOADER_FAILEDOPEN = MakeDDHResult(3201);
inline constexpr int32_t DMUS_E_UNSUPPORTED_STREAM = MakeDDHResult(3202);
inline constexpr int32_t DMUS_E_OUT_OF_RANGE = MakeDDHResult(3203);
inline constexpr int32_t DMUS_E_NOT_INIT = MakeDDHResult(3204);
inline constexpr int32_t DMUS_E_INVALIDARG = E_INVALIDARG_;
///@}

}  // namespace korva::dx
#pragma GCC visibility pop
