#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/dx/D3DTypes.hpp"
#include "platform/dx/DDTypes.hpp"
#include "platform/dx/DITypes.hpp"
#include "platform/dx/Direct3D7.hpp"
#include "platform/dx/Direct3DDevice7.hpp"
#include "platform/dx/DirectDraw7.hpp"
#include "platform/dx/DirectDrawClipper.hpp"
#include "platform/dx/DirectDrawSurface7.hpp"
#include "platform/dx/DirectInput7.hpp"
#include "platform/dx/DirectInputDevice7.hpp"
#include "platform/dx/DirectSound3DListener.hpp"
#include "platform/dx/DirectX7.hpp"
#include "engine/GeometryEnums.hpp"
#include "engine/TextureEnums.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Boolean.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"
#include "platform/win/WinTypes.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// Which display the engine opened (type of wType).
enum MODA : int32_t {
  NOt_init = -1,
  FullScreeen = 0,
  Windowed = 1,
};

/// Published by the type library; no member takes or returns it.
enum Korva_PIPELINE_parms : int32_t {
  Korva_ZBUFFER_enable = 0,
  Korva_ZWRITER_enable = 1,
  Korva_LIGHT_enable = 2,
  Korva_ALPHA_enable = 3,
  Korva_FOG_enable = 4,
};

/// Mouse buttons of Mousse_PressedButton.
enum MOSS : int32_t {
  Left_Button = 0,
  Right_Button = 1,
  Middle = 2,
};

/// Keys of GetKEY: each constant is the DirectInput scan code of its key.
enum Korva_KEY_CONST : int32_t {
  Korva_KEY_0 = 11,
  Korva_KEY_1 = 2,
  Korva_KEY_2 = 3,
  Korva_KEY_3 = 4,
  Korva_KEY_4 = 5,
  Korva_KEY_5 = 6,
  Korva_KEY_6 = 7,
  Korva_KEY_7 = 8,
  Korva_KEY_8 = 9,
  Korva_KEY_9 = 10,
  Korva_KEY_A = 30,
  Korva_KEY_ADD = 78,
  Korva_KEY_APOSTROPHE = 40,
  Korva_KEY_APPS = 221,
  Korva_KEY_AT = 145,
  Korva_KEY_AX = 150,
  Korva_KEY_B = 48,
  Korva_KEY_BACKSPACE = 14,
  Korva_KEY_BACKSLASH = 43,
  Korva_KEY_C = 46,
  Korva_KEY_CAPITAL = 58,
  Korva_KEY_CIRCUMFLEX = 144,
  Korva_KEY_COLON = 146,
  Korva_KEY_COMMA = 51,
  Korva_KEY_CONVERT = 121,
  Korva_KEY_D = 32,
  Korva_KEY_DECIMAL = 83,
  Korva_KEY_DELETE = 211,
  Korva_KEY_DIVIDE = 181,
  Korva_KEY_DOWN = 208,
  Korva_KEY_E = 18,
  Korva_KEY_END = 207,
  Korva_KEY_EQUALS = 13,
  Korva_KEY_ESCAPE = 1,
  Korva_KEY_F = 33,
  Korva_KEY_F1 = 59,
  Korva_KEY_F2 = 60,
  Korva_KEY_F3 = 61,
  Korva_KEY_F4 = 62,
  Korva_KEY_F5 = 63,
  Korva_KEY_F6 = 64,
  Korva_KEY_F7 = 65,
  Korva_KEY_F8 = 66,
  Korva_KEY_F9 = 67,
  Korva_KEY_F10 = 68,
  Korva_KEY_F11 = 87,
  Korva_KEY_F12 = 88,
  Korva_KEY_F13 = 100,
  Korva_KEY_F14 = 101,
  Korva_KEY_F15 = 102,
  Korva_KEY_G = 34,
  Korva_KEY_GRAVE = 41,
  Korva_KEY_H = 35,
  Korva_KEY_HOME = 199,
  Korva_KEY_I = 23,
  Korva_KEY_INSERT = 210,
  Korva_KEY_J = 36,
  Korva_KEY_K = 37,
  Korva_KEY_KANA = 112,
  Korva_KEY_KANJI = 148,
  Korva_KEY_L = 38,
  Korva_KEY_LEFTBRACKET = 26,
  Korva_KEY_LEFTCONTROL = 29,
  Korva_KEY_LEFT = 203,
  Korva_KEY_LEFTMENU = 56,
  Korva_KEY_LEFTSHIFT = 42,
  Korva_KEY_LEFTWINDOWS = 219,
  Korva_KEY_M = 50,
  Korva_KEY_MINUS = 12,
  Korva_KEY_MULTIPLY = 55,
  Korva_KEY_N = 49,
  Korva_KEY_NEXT = 209,
  Korva_KEY_NOCONVERT = 123,
  Korva_KEY_NUMLOCK = 69,
  Korva_KEY_NUMPAD0 = 82,
  Korva_KEY_NUMPAD1 = 79,
  Korva_KEY_NUMPAD2 = 80,
  Korva_KEY_NUMPAD3 = 81,
  Korva_KEY_NUMPAD4 = 75,
  Korva_KEY_NUMPAD5 = 76,
  Korva_KEY_NUMPAD6 = 77,
  Korva_KEY_NUMPAD7 = 71,
  Korva_KEY_NUMPAD8 = 72,
  Korva_KEY_NUMPAD9 = 73,
  Korva_KEY_NUMPADCOMMA = 179,
  Korva_KEY_NUMPADENTER = 156,
  Korva_KEY_NUMPADEQUALS = 141,
  Korva_KEY_O = 24,
  Korva_KEY_P = 25,
  Korva_KEY_PAUSE = 197,
  Korva_KEY_PERIOD = 52,
  Korva_KEY_Q = 16,
  Korva_KEY_R = 19,
  Korva_KEY_RIGHTBRACKET = 27,
  Korva_KEY_RCONTROL = 157,
  Korva_KEY_RETURN = 28,
  Korva_KEY_RIGHT = 205,
  Korva_KEY_RIGHTMENU = 184,
  Korva_KEY_RIGHTSHIFT = 54,
  Korva_KEY_RWIN = 220,
  Korva_KEY_S = 31,
  Korva_KEY_SCROLL = 70,
  Korva_KEY_SEMICOLON = 39,
  Korva_KEY_SLASH = 53,
  Korva_KEY_SPACE = 57,
  Korva_KEY_STOP = 149,
  Korva_KEY_SUBTRACT = 74,
  Korva_KEY_SYSRQ = 183,
  Korva_KEY_T = 20,
  Korva_KEY_TAB = 15,
  Korva_KEY_U = 22,
  Korva_KEY_UNDERLINE = 147,
  Korva_KEY_UNLABELED = 151,
  Korva_KEY_UP = 200,
  Korva_KEY_V = 47,
  Korva_KEY_W = 17,
  Korva_KEY_X = 45,
  Korva_KEY_Y = 21,
  Korva_KEY_YEN = 125,
  Korva_KEY_Z = 44,
};

/// The engine object: the display, the 3D device, input, the camera and every engine service.
/// The model, scenery and effect classes receive it as their engine argument.
class korva_DX7 : public rt::Object {
 public:
  /// One textured box of the engine's cube table.
  struct ExternCube {
    /// The box's 36 vertices.
    rt::Array<dx::D3DVERTEX> Vertices;
    /// The corner the box was built from.
    dx::D3DVECTOR Origin;
    /// The box's centre.
    dx::D3DVECTOR Centre;
    /// The texture drawn on each face (Nothing for none).
    rt::Ref<dx::DirectDrawSurface7> Texture;
    /// The picture the texture was made from.
    std::string TextureFile;
    /// min x, max z, max x, min z, min y, max y
    std::array<float, 6> Bounds{};
  };

  /// A sound slot released by FreeDX.
  struct SoundBufferSlot {
    /// The slot's name.
    std::string name;
    rt::Ref<rt::Object> buffer;  ///< the slot's sound buffer
  };

  /// The eye-to-target line in the x-z plane: z = slope * x + intercept.
  struct LookLine {
    /// Slope of the line.
    float slope = 0;
    /// Value at x = 0.
    float intercept = 0;
  };

  /// A new engine with no display; every set-up member opens one.
  korva_DX7();
  /// The terminate event: restores a display mode this engine set; never throws.
  ~korva_DX7() override;

  // ======================================================================================
  // Public variables (get / put; object references get / putref)
  // ======================================================================================
  /// Created on first read while empty; putting Nothing empties it.
  ///@{
  rt::Ref<dx::DirectX7> DX_7() const;
  void DX_7(rt::Ref<dx::DirectX7> v) { DX_7_ = std::move(v); }
  ///@}
  /// The DirectDraw object of the open display (Nothing before set-up).
  ///@{
  rt::Ref<dx::DirectDraw7> ddraw() const { return ddraw_; }
  void ddraw(rt::Ref<dx::DirectDraw7> v) { ddraw_ = std::move(v); }
  ///@}
  /// The primary surface (the window or the screen).
  ///@{
  rt::Ref<dx::DirectDrawSurface7> Prim() const { return Prim_; }
  void Prim(rt::Ref<dx::DirectDrawSurface7> v) { Prim_ = std::move(v); }
  ///@}
  /// The back buffer every frame is drawn into.
  ///@{
  rt::Ref<dx::DirectDrawSurface7> BAK() const { return BAK_; }
  void BAK(rt::Ref<dx::DirectDrawSurface7> v) { BAK_ = std::move(v); }
  ///@}
  /// A pause flag kept for the host; no member reads it.
  ///@{
  rt::Boolean PAUSE_is_on() const { return PAUSE_is_on_; }
  void PAUSE_is_on(rt::Boolean v) { PAUSE_is_on_ = v; }
  ///@}
  /// A device-context handle kept for the host; no member reads it.
  ///@{
  int32_t Pause_DC() const { return Pause_DC_; }
  void Pause_DC(int32_t v) { Pause_DC_ = v; }
  ///@}
  /// Set True by the set-up; kept for the host, no member reads it.
  ///@{
  rt::Boolean Check_Mouse_cam() const { return Check_Mouse_cam_; }
  void Check_Mouse_cam(rt::Boolean v) { Check_Mouse_cam_ = v; }
  ///@}
  /// The memory the surfaces are made in (DDSCAPS_VIDEOMEMORY or DDSCAPS_SYSTEMMEMORY).
  ///@{
  int32_t MEMORY() const { return MEMORY_; }
  void MEMORY(int32_t v) { MEMORY_ = v; }
  ///@}
  /// The Direct3D object of the open display.
  ///@{
  rt::Ref<dx::Direct3D7> d3d() const { return d3d_; }
  void d3d(rt::Ref<dx::Direct3D7> v) { d3d_ = std::move(v); }
  ///@}
  /// The z-buffer attached to the back buffer.
  ///@{
  rt::Ref<dx::DirectDrawSurface7> ZBuffer() const { return ZBuffer_; }
  void ZBuffer(rt::Ref<dx::DirectDrawSurface7> v) { ZBuffer_ = std::move(v); }
  ///@}
  /// The 3D device every drawing member uses (Nothing until set-up made one).
  ///@{
  rt::Ref<dx::Direct3DDevice7> D3D_DEV() const { return D3D_DEV_; }
  void D3D_DEV(rt::Ref<dx::Direct3DDevice7> v) { D3D_DEV_ = std::move(v); }
  ///@}
  /// Height of the display in pixels.
  ///@{
  int32_t lheight() const { return lheight_; }
  void lheight(int32_t v) { lheight_ = v; }
  ///@}
  /// Width of the display in pixels.
  ///@{
  int32_t lWidth() const { return lWidth_; }
  void lWidth(int32_t v) { lWidth_ = v; }
  ///@}
  /// Degrees-to-radians factor of the world-transform setters.
  ///@{
  float PIFactor() const { return PIFactor_; }
  void PIFactor(float v) { PIFactor_ = v; }
  ///@}
  /// The colour (0xAARRGGBB) Clear_3D fills the back buffer with.
  ///@{
  int32_t device_CLEAR_COLOR() const { return device_CLEAR_COLOR_; }
  void device_CLEAR_COLOR(int32_t v) { device_CLEAR_COLOR_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  rt::Boolean LOG_console_is_ON() const { return LOG_console_is_ON_; }
  void LOG_console_is_ON(rt::Boolean v) { LOG_console_is_ON_ = v; }
  ///@}
  /// Set True by a cube-table collision test that hit.
  ///@{
  rt::Boolean Colision_CUBE() const { return Colision_CUBE_; }
  void Colision_CUBE(rt::Boolean v) { Colision_CUBE_ = v; }
  ///@}
  /// The host's DirectSound object (the engine only drops it in FreeDX).
  ///@{
  rt::Ref<rt::Object> DsounD() const { return DsounD_; }
  void DsounD(rt::Ref<rt::Object> v) { DsounD_ = std::move(v); }
  ///@}
  /// The number of sound slots FreeDX walks.
  ///@{
  int16_t Total_SoundBUF() const { return Total_SoundBUF_; }
  void Total_SoundBUF(int16_t v) { Total_SoundBUF_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  rt::Boolean IS_DSound3D() const { return IS_DSound3D_; }
  void IS_DSound3D(rt::Boolean v) { IS_DSound3D_ = v; }
  ///@}
  /// The listener every FLIPP moves with the camera (Nothing for none).
  ///@{
  rt::Ref<dx::DirectSound3DListener> DS_Listener() const { return DS_Listener_; }
  void DS_Listener(rt::Ref<dx::DirectSound3DListener> v) { DS_Listener_ = std::move(v); }
  ///@}
  /// The keyboard device GetKEY reads.
  ///@{
  rt::Ref<dx::DirectInputDevice7> Dinput_DEV() const { return Dinput_DEV_; }
  void Dinput_DEV(rt::Ref<dx::DirectInputDevice7> v) { Dinput_DEV_ = std::move(v); }
  ///@}
  /// The DirectInput object of the open display.
  ///@{
  rt::Ref<dx::DirectInput7> Dinput() const { return Dinput_; }
  void Dinput(rt::Ref<dx::DirectInput7> v) { Dinput_ = std::move(v); }
  ///@}
  /// True once keyboard and mouse are acquired.
  ///@{
  rt::Boolean Dinput_isINIT() const { return Dinput_isINIT_; }
  void Dinput_isINIT(rt::Boolean v) { Dinput_isINIT_ = v; }
  ///@}
  /// Milliseconds since the previous FLIPP plus 1; Empty before the first FLIPP.
  ///@{
  rt::Variant NBFrame() const { return NBFrame_; }
  void NBFrame(const rt::Variant& v) { NBFrame_ = v; }
  ///@}
  /// Which display is open: not yet, windowed or full screen.
  ///@{
  MODA wType() const { return wType_; }
  void wType(MODA v) { wType_ = v; }
  ///@}
  /// The fog density SetFog applies.
  ///@{
  double FOGdensity() const { return FOGdensity_; }
  void FOGdensity(double v) { FOGdensity_ = v; }
  ///@}
  /// Kept for the host; no member of the engine reads it.
  ///@{
  float PrecisionCollide() const { return PrecisionCollide_; }
  void PrecisionCollide(float v) { PrecisionCollide_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  rt::Boolean CHECK_terrain_Colision() const { return CHECK_terrain_Colision_; }
  void CHECK_terrain_Colision(rt::Boolean v) { CHECK_terrain_Colision_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  float HORIZON_z() const { return HORIZON_z_; }
  void HORIZON_z(float v) { HORIZON_z_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  rt::Boolean CLOUD_is_Active() const { return CLOUD_is_Active_; }
  void CLOUD_is_Active(rt::Boolean v) { CLOUD_is_Active_ = v; }
  ///@}
  /// Kept for the host; no member reads it.
  ///@{
  rt::Boolean RAIN_ison() const { return RAIN_ison_; }
  void RAIN_ison(rt::Boolean v) { RAIN_ison_ = v; }
  ///@}

  // ======================================================================================
  // Fog and screen effects (Ciel_TEXTURE ... random_RGBA, SetFog, SetFog_EX, Kill_Fog)
  // ======================================================================================
  /// The sky texture (Nothing until one is set).
  rt::Ref<dx::DirectDrawSurface7> Ciel_TEXTURE() const;
  /// Lets each rain drop fall by a random step and draws it (no member fills the rain state).
  rt::Variant RENDER_RAIN();
  /// Reseeds the generator from the timer, then one value in [0, 1).
  rt::Variant Rand();
  /// Adds the colour to the frame over a quad from (0, 0) to (lWidth - 1, lheight - 1);
  /// SRCBLEND and DESTBLEND stay ONE afterwards.
  void Flashing(int32_t color);
  /// Activate is not read; the quad's colour is black, so the frame keeps its pixels.
  void FaDE_IN(rt::Boolean Activate = rt::True);
  /// The colour (0xAARRGGBB) of r, g, b, a in 0..1; a non-numeric argument raises 13.
  int32_t RGBA(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A);
  /// Reseeds the generator from the timer, then a random colour.
  int32_t random_RGBA();
  /// The density is applied only when greater than 0. FogMode: 0 none, 1 exp, 2 exp2, 3 linear.
  void SetFog(rt::Boolean ON_it, double Density = 0, int32_t color = 0, int32_t FogMode = 1);
  /// Linear vertex fog from FogStart to FogEnd.
  void SetFog_EX(const rt::Variant& FogStart, const rt::Variant& FogEnd, double Density = 0.001, int32_t color = 0);
  /// Turns the fog off.
  void Kill_Fog();

 private:
  /// Rain drops: groups of eight vertices from index 1, each drawn as one strip.
  rt::Array<dx::D3DVERTEX> RainVertices;
  int32_t RainVertexCount = 0;
  float RainTopY = 0;
  float RainFloorY = 0;
  /// Fills EffectQuad over the display in `color` and adds it to the frame (ONE / ONE).
  void DrawEffectQuad(int32_t color);

 public:

  // ======================================================================================
  // Device information queries
  // ======================================================================================
  /// Free video memory in bytes, as DirectDraw reports it.
  int32_t FreeVideo_MEMORY();
  /// Free video memory as text.
  std::string INFO_videoFREE() const;
  /// Free video memory from the hardware capabilities.
  int32_t INFO_FreeMemory() const;
  /// The z-buffer depths the hardware offers, as text ("Zbuffer bit deph: 16, 24, 32").
  std::string INFO_ZbufferBIT() const;
  /// True when the device can blend two textures in one pass.
  rt::Boolean INFO_MULTI_texturingOK() const;
  /// The multitexture capability and the stage counts, as text.
  std::string INFO_MULTI_texturing() const;
  /// The engine's version, 1.03.
  float Engine_Version() const;
  /// The hardware's surface capability bits, as text.
  std::string INFO_SufaceCAPS1() const;
  /// The device's texture blending capabilities, one per line.
  std::string INFO_TAG_CAPS() const;

  // ======================================================================================
  // Device set-up
  // ======================================================================================
  /// Opens a full-screen display of the mode, input and the 3D device; False without a 3D device.
  rt::Boolean Initialize_fullscreen(win::HWND Hand, int16_t width = 640, int16_t Height = 480, uint8_t Bpp = 16);
  /// Opens a display on the window, input and the 3D device; False without a 3D device.
  rt::Boolean Initialize_Windowed(win::HWND Hand);
  /// Opens the display and the 3D device named by their GUIDs, windowed or full screen; False without a 3D device.
  rt::Boolean Initialize_EngineEX(win::HWND Hand, const std::string& Ddraw_GUID, const std::string& D3D_GUID,
                                  rt::Boolean isWindoWED = rt::True, int16_t Screen_WIDTH = 640,
                                  int16_t Screen_HEIGHT = 480, uint8_t ByteBP = 16);

  // ======================================================================================
  // Frame cycle, on-screen log and shut-down
  // ======================================================================================
  /// Clears the back buffer and the z-buffer; never fails.
  void Clear_3D();
  /// Ends the frame: camera jump, frame rates, frame time, present, listener.
  void FLIPP(win::HWND Hand = 0, rt::Boolean LOG_USE = rt::False, rt::Boolean Testlimit = rt::False);
  /// Frames per second, measured by FLIPP.
  float FramesPerSec() const { return FramesPerSecondValue; }
  /// The frames FLIPP counted in the last whole second.
  float ImparSeconde() const { return FramesLastSecond; }
  /// NBFrame as a number (0 before the first FLIPP).
  float ElapseFrame() const;
  /// Releases the display, the device, the surfaces, input and the sound slots; a second call does nothing.
  void FreeDX(win::HWND Hand);
  /// Stores a line (when not empty), repaints every line on the back buffer and presents.
  void WriteLOG(const std::string& St, win::HWND Hand);

  // ======================================================================================
  // Keyboard and mouse input
  // ======================================================================================
  /// Key: a Korva_KEY_CONST scan code; outside 0..255 raises 9.
  rt::Boolean GetKEY(int32_t Key);
  /// Key: a Windows virtual-key code.
  rt::Boolean GetKEY_API(int32_t Key);
  /// Each read takes a fresh device state (the motion since the previous read).
  rt::Variant Mouse_X() const;
  /// Vertical mouse motion since the previous read.
  rt::Variant Mouse_Y() const;
  /// Wheel motion since the previous read.
  rt::Variant Mouse_Z() const;
  /// The cursor's x on the desktop.
  rt::Variant MOUSE_Cursor_API_X() const;
  /// The cursor's y on the desktop.
  rt::Variant MOUSE_Cursor_API_Y() const;
  /// BUTT: a MOSS button (3, a fourth button, is accepted); 4 and beyond raise 9.
  rt::Boolean Mousse_PressedButton(int32_t BUTT);

  // ======================================================================================
  // Camera update
  // ======================================================================================
  /// Check_Terrain is not read.
  void Camera_update(rt::Boolean Check_Terrain = rt::True);
  /// Puts the eye at Vec_From looking at VEC_to and sets the view.
  rt::Variant SET_camera_DirectioN(const dx::D3DVECTOR& Vec_From, const dx::D3DVECTOR& VEC_to);

  // ======================================================================================
  // Textures
  // ======================================================================================
  /// Blank (empty sFile) or loaded 16-bit texture; 256 x 256 when no file and no size.
  rt::Ref<dx::DirectDrawSurface7> CreateTexture(const std::string& sFile, int32_t WE = 0, int32_t HE = 0);
  /// Texels whose colour bits differ from the key (black or white) get the full alpha mask.
  rt::Ref<dx::DirectDrawSurface7> CreateTexture_ALPHA(const std::string& sFile, TEXTUREFLAGS extraFlags, int32_t w,
                                                      int32_t H);
  /// A generated du/dv ripple; sFile only serves the surface's creation.
  rt::Ref<dx::DirectDrawSurface7> CreateTexture_BUMPmap(const std::string& sFile, int32_t w, int32_t H);
  /// Never fails: Nothing when no surface was made. TestSquared is not read.
  rt::Ref<dx::DirectDrawSurface7> LoadSimpleTexture(const std::string& BitmapFile, int32_t width, int32_t Height,
                                                    rt::Boolean TestSquared = rt::False);
  /// Any picture of the picture loader stretched onto a new surface; completes SurfaceDesc.
  rt::Ref<dx::DirectDrawSurface7> KreateSurfaceFromFile(const std::string& filename,
                                                        dx::DDSURFACEDESC2& SurfaceDesc);
  /// The picture of filename (reader chosen by name) resampled onto a blank WI x HI texture.
  rt::Ref<dx::DirectDrawSurface7> CreateTextureEX(const std::string& filename, int32_t WI, int32_t HI);
  /// Sphere-map coordinates from the normals under WORLD x VIEW; always True.
  rt::Boolean Create_SPHEREmap(rt::Array<dx::D3DVERTEX>& lpVERTEX);

  // ======================================================================================
  // Colours, materials and lights
  // ======================================================================================
  /// Diffuse = ambient = (R, G, B, 0); A is not read.
  dx::D3DMATERIAL7 Create_Material(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B,
                                   const rt::Variant& A);
  /// A colour record of r, g, b, a; a non-numeric argument raises 13.
  dx::D3DCOLORVALUE D3Dcolor(const rt::Variant& R, const rt::Variant& G, const rt::Variant& B, const rt::Variant& A);
  /// Sets the material on the device and turns lighting on.
  void SetMaterial(const dx::D3DCOLORVALUE& Difu, const dx::D3DCOLORVALUE& AMB);
  /// A material of the diffuse and ambient colours.
  dx::D3DMATERIAL7 Create_Material2(const dx::D3DCOLORVALUE& Difu, const dx::D3DCOLORVALUE& AMB);
  /// Reseeds the generator from the timer, then r, g, b, a in [0, 1).
  dx::D3DCOLORVALUE Create_RND_D3Dcolor();
  /// Point (1) or directional (3) light record; any other type gives an all-zero record.
  dx::D3DLIGHT7 Getlight(dx::CONST_D3DLIGHTTYPE TYP, const dx::D3DVECTOR& Position, const dx::D3DCOLORVALUE& AMB,
                         const dx::D3DCOLORVALUE& DIFFU, float Rayon, const dx::D3DVECTOR& Directio);
  /// Appends to the light table and lights device light NextLightIndex + 1; returns the table index.
  int16_t ADD_light(dx::CONST_D3DLIGHTTYPE TYP, const dx::D3DVECTOR& Position, const dx::D3DCOLORVALUE& AMB,
                    const dx::D3DCOLORVALUE& DIFFU, float Rayon, const dx::D3DVECTOR& Directio);
  /// Switches device light Pindex and turns lighting on (also when switching off).
  rt::Variant LIGHT_enable(const rt::Variant& Pindex, rt::Boolean isON);
  /// Moves device light Pindex to Position.
  void LIGHT_Position(const rt::Variant& Pindex, const dx::D3DVECTOR& Position);
  /// The next device light index the engine and the emitters hand out.
  rt::Variant LIGHT_GETFreeINDEX();
  /// Sets the next device light index to hand out.
  rt::Variant LIGHT_SetFreeINDEX(const rt::Variant& LIGHT_GETFreeINDEX_);

  // ======================================================================================
  // Render presets and multitexture
  // ======================================================================================
  /// Turns device lighting on (True) or off.
  rt::Variant Set_Light(rt::Boolean OnN);
  /// True: blending by source colour over the texture (lighting and specular off); False: blending off.
  void alphaBLEND_1(rt::Boolean Is_on = rt::False);
  /// Blend preset: stage 0 selects the texture, blended by inverse source alpha.
  void Make_Multitexturing();
  /// Sets one texture stage state of a stage.
  void Set_TextureSTATE(int32_t STATE, int32_t levelSTATE, int32_t Blend_effect);
  /// Dark mapping with TEX1 on stage 1; False turns stage 1 off and restores the render states.
  void MULTITEXTURE_FX_Dark_Mapping(rt::Boolean Activate = rt::True,
                                    const rt::Ref<dx::DirectDrawSurface7>& TEX1 = nullptr);
  /// Stage 0 modulated by the diffuse colour, TEX1 added on stage 1; False turns stage 1 off.
  void MULTITEXTURE_FX_smooth_satur(rt::Boolean Activate = rt::True,
                                    const rt::Ref<dx::DirectDrawSurface7>& TEX1 = nullptr);
  /// Stage 0 modulated by the diffuse colour, then by TEX1_stage1 doubled; False turns stage 1 off.
  void MULTITEXTURE_FX_DetailMODULATE(rt::Boolean Activate = rt::True,
                                      const rt::Ref<dx::DirectDrawSurface7>& TEX1_stage1 = nullptr);
  /// Stage 1's colour operation is not written.
  void MULTITEXTURE_Normal(const rt::Ref<dx::DirectDrawSurface7>& Text_LEV_1);
  /// Dark mapping with TEX1 over the diffuse-lit base; False turns stages 0 and 1 off.
  void MULTITEXTURE_Dark_Diffu_color_ligh(rt::Boolean Activate = rt::True,
                                          const rt::Ref<dx::DirectDrawSurface7>& TEX1 = nullptr);
  /// TEX0 modulated by the diffuse colour on stage 0, TEX1 added on stage 1.
  void MULTITEXTURE_Specular_mapping(const rt::Ref<dx::DirectDrawSurface7>& TEX0,
                                     const rt::Ref<dx::DirectDrawSurface7>& TEX1);
  /// Turns stage 1 off and restores the default render states.
  void MULTITEXTURING_OFF();
  /// Stage STAGE_ adds the texture to the diffuse colour; False turns it off.
  void FX_blend_COLOR_lighting(rt::Boolean Activate = rt::True, int32_t STAGE_ = 0);
  /// Animated: stage 1 modulates plainly, doubled, then quadrupled as the frames go by.
  void FX_blend_COLOR_darking(rt::Boolean Activate = rt::True, int32_t STAGE_ = 0, int32_t ANIKY = 100);
  /// True: blending by source colour; False: blending off.
  void FX_alphaBlend_FrameTransparency(rt::Boolean Activate = rt::True);
  /// Stage 0 back to its defaults, dithering on.
  void USE_default_Blendstage0();
  /// Puts a stage's default states back.
  void Enable_Blendstage(int32_t Stage);
  /// Turns a stage off.
  void Disable_MULTITEXTURING(int32_t Stage);
  /// Same as MULTITEXTURING_OFF.
  void Disable_MULTITEXTURE();
  /// Turns a stage off and restores the default render states.
  void Disable_FX_blend(int32_t Stage);
  /// The bump-environment matrix of stage 0 for a turn of anlge radians, rounded to integers.
  rt::Variant MAke_BumpmapinG(double anlge);
  /// Puts a white material and white ambient light on the device.
  void USE_defaultMaterial();
  /// Puts the engine's default render states on the device.
  void USE_default_RENDERSTATE();
  /// Puts the engine's projection (aspect 1) on the device.
  void USE_defaultPROJECTION();
  /// Unbinds the texture of stage 0.
  void USE_NULLTEXTURE();
  /// Alpha blending by source alpha, with the alpha test where the device has it.
  void TransAlpha_Enable();
  /// Turns alpha blending and the alpha test off.
  void TransAlpha_Disable();

  // ======================================================================================
  // Camera moves and mouse look
  // ======================================================================================
  /// The camera's degrees-to-radians factor.
  double RADIAN() const;
  /// VEC_to is not read: the view is first aimed at (0, 0, 150), then by yaw and pitch.
  rt::Variant SET_camera(const dx::D3DVECTOR& Vec_From, const rt::Variant& VEC_to = rt::Variant::Missing());
  /// Moves the eye, keeping the angles, and updates the view.
  void SET_cameraEYE(const dx::D3DVECTOR& xVEC);
  /// Writes the eye into C_from and the target into C_To.
  rt::Variant GET_camera(dx::D3DVECTOR& C_from, dx::D3DVECTOR& C_To) const;
  /// The eye.
  dx::D3DVECTOR GET_CameraEYE() const;
  /// Unit direction from the previous eye to the eye ((0, 0, 0) when it did not move).
  dx::D3DVECTOR Get_CameraDIR() const;
  /// The eye before the last move.
  dx::D3DVECTOR GET_LastEYE() const;
  /// The point the camera looks at.
  dx::D3DVECTOR GET_CameraAT() const;
  /// Turns and pitch moves are scaled by NBFrame; steps and the elevator are not.
  void Camera_Move_Left(const rt::Variant& angle);
  /// Turns the camera right by angle.
  void Camera_Move_Right(const rt::Variant& angle);
  /// Steps the eye forward by StepZ along the view.
  void Camera_Move_Foward(const rt::Variant& StepZ);
  /// Steps the eye back by StepZ.
  void Camera_Move_Backward(const rt::Variant& StepZ);
  /// Pitches the view up by angle.
  void Camera_Move_UP(const rt::Variant& angle);
  /// Pitches the view down by angle.
  void Camera_Move_DOWN(const rt::Variant& angle);
  /// Raises the eye by StepY.
  void Camera_Elevator_UP(const rt::Variant& StepY);
  /// Lowers the eye by StepY.
  void Camera_Elevator_DOWN(const rt::Variant& StepY);
  /// The camera's yaw in radians.
  ///@{
  rt::Variant CAM_angle() const;
  void CAM_angle(const rt::Variant& v);
  ///@}
  /// The camera's yaw in degrees.
  rt::Variant CAM_angleDEGRE() const;
  /// The yaw a billboard turns by to face the camera: yaw in degrees - 90.
  rt::Variant CAM_angleBilBOARD() const;
  /// Sets the yaw in degrees (the view follows at the next Camera_update).
  void CAM_angleDEGRE(const rt::Variant& v);
  /// Same as SET_cameraEYE.
  void Camera_set_EYE(const dx::D3DVECTOR& Veye);
  /// Sets the pitch in degrees.
  void Camera_set_ANGy_DEGREE(const rt::Variant& DEGR);
  /// The pitch in degrees.
  rt::Variant CAM_angleYdeg() const;
  /// The pitch in radians.
  rt::Variant CAM_angleY() const;
  /// Sets the yaw in degrees and updates the view.
  void SET_camera_DEGRE(const rt::Variant& ANG_degree);
  /// Sets the pitch in degrees and updates the view.
  void SET_camera_ANY_DEGRE(const rt::Variant& ANG_degree);
  /// The eye before the last move (as GET_LastEYE).
  dx::D3DVECTOR get_ORIGIN_kam() const;
  /// Puts the eye back where it was before the last move.
  void REcallCAM();
  /// Starts a jump, or advances the running one by a step.
  void CAM_jump();
  /// Negates the caller's Step, then steps right by it.
  void CAM_step_LEFT(float& Step);
  /// Steps the eye sideways to the right by Step.
  void CAM_step_RIGHT(float Step);
  /// The point Step ahead of the eye along yaw and pitch.
  dx::D3DVECTOR Get_cam_Forward_VECTOR(float Step) const;
  /// The point on the eye-to-target line in x-z whose x is the target's x + val.
  dx::D3DVECTOR Cam_AXis_transVEC(float val) const;
  /// The pitch in radians (as CAM_angleY).
  rt::Variant Camera_ANY() const;
  /// The point one unit from the eye at the angles RangleZ (yaw) and RangleY (pitch), in radians.
  dx::D3DVECTOR Camara_DEST_Vector(const rt::Variant& RangleZ, const rt::Variant& RangleY) const;
  /// Turns the world transform to face the camera (yaw - 90 degrees).
  void OBJECT_use_BILBOARDdeg();
  /// The lowest corner of the box the camera stays in.
  ///@{
  dx::D3DVECTOR WORLD_MIN_DOWN() const;
  void WORLD_MIN_DOWN(const dx::D3DVECTOR& v);
  ///@}
  /// The highest corner of the box the camera stays in.
  ///@{
  dx::D3DVECTOR WORDL_MAX_UP() const;
  void WORDL_MAX_UP(const dx::D3DVECTOR& v);
  ///@}
  /// Mouse look: yaw and pitch from the mouse, cursor back to the window centre.
  void CAM_CheckMouse();

 private:
  void Save_LastEYE();
  /// box: min x, max z, max x, min z, min y, max y. Sets Colision_CUBE on a hit.
  rt::Boolean PointInBOX(const std::array<float, 6>& box, const dx::D3DVECTOR& p, rt::Boolean FullBox);

 public:

  // ======================================================================================
  // Matrices and world transform
  // ======================================================================================
  /// Every setter replaces the device's WORLD transform; angles in degrees through PIFactor.
  void CLearMATRIX();
  /// Puts MATRIXX on the device as the world transform.
  void TransFORM(const dx::D3DMATRIX& MATRIXX);
  /// Makes M a translation by v.
  void TranslateMatrix(dx::D3DMATRIX& M, const dx::D3DVECTOR& v) const;
  /// A translation by v.
  dx::D3DMATRIX RetTranslateMatrix(const dx::D3DVECTOR& v) const;
  /// The rotation builders take radians.
  void RotateXMatrix(dx::D3DMATRIX& RET, float rads) const;
  /// A rotation about x.
  dx::D3DMATRIX RetRotateXMatrix(float rads) const;
  /// Makes RET a rotation about y.
  void RotateYMatrix(dx::D3DMATRIX& RET, float rads) const;
  /// A rotation about y.
  dx::D3DMATRIX RetRotateYMatrix(float rads) const;
  /// Makes RET a rotation about z.
  void RotateZMatrix(dx::D3DMATRIX& RET, float rads) const;
  /// A rotation about z.
  dx::D3DMATRIX RetRotateZMatrix(float rads) const;
  /// Makes Dest the identity.
  void IdentityMatrix(dx::D3DMATRIX& Dest) const;
  /// The identity.
  dx::D3DMATRIX RetIdentityMatrix() const;
  /// Makes dMatrix the identity.
  void MIdentity(dx::D3DMATRIX& dMatrix) const;
  /// dSource followed by a translation.
  dx::D3DMATRIX MTranslate(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  /// dSource followed by a translation by VEC.
  dx::D3DMATRIX MTrans_EX(const dx::D3DMATRIX& dSource, const dx::D3DVECTOR& VEC);
  /// Scale, then rotation (degrees), then translation, as one matrix.
  dx::D3DMATRIX M_Scale_Rotate_MOV(const dx::D3DVECTOR& Vscal, const dx::D3DVECTOR& Vrot, const dx::D3DVECTOR& Vmov);
  /// dM2·dM1: the second argument is applied first.
  dx::D3DMATRIX MMultiply(const dx::D3DMATRIX& dM1, const dx::D3DMATRIX& dM2) const;
  /// dSource followed by a scale.
  dx::D3DMATRIX MScale(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);
  /// World transform: a scale.
  rt::Variant OBJECT_scale(const rt::Variant& Xscal, const rt::Variant& Yscal, const rt::Variant& Zscal);
  /// World transform: a translation.
  rt::Variant OBJECT_move(const rt::Variant& Xmov, const rt::Variant& Ymov, const rt::Variant& Zmov);
  /// World transform: a rotation about x, y and z (degrees).
  rt::Variant OBJECT_rotate(const rt::Variant& Xmov, const rt::Variant& Ymov, const rt::Variant& Zmov);
  /// Writes the box holding every vertex into RETBOX.
  void OBJECT_getBoundingBOX(const rt::Array<dx::D3DVERTEX>& lpVert, dx::D3DRMBOX& RETBOX) const;
  /// World transform: a scale, then a translation.
  void OBJECT_Scale_MOV(const rt::Variant& Xscal, const rt::Variant& Yscal, const rt::Variant& Zscal,
                        const rt::Variant& Xmov, const rt::Variant& Ymov, const rt::Variant& Zmov);
  /// World transform: a scale, then a rotation.
  void OBJECT_Scale_Rotate(const rt::Variant& Xscal, const rt::Variant& Yscal, const rt::Variant& Zscal,
                           const rt::Variant& Xrot, const rt::Variant& Yrot, const rt::Variant& Zrot);
  /// World transform: a scale, a rotation, then a translation.
  void OBJECT_Scale_Rotate_MOV(const rt::Variant& Xscal, const rt::Variant& Yscal, const rt::Variant& Zscal,
                               const rt::Variant& Xrot, const rt::Variant& Yrot, const rt::Variant& Zrot,
                               const rt::Variant& Xmov, const rt::Variant& Ymov, const rt::Variant& Zmov);
  /// Moved first, then turned about the world origin.
  void OBJECT_MOV_rotate(const rt::Variant& Xmov, const rt::Variant& Ymov, const rt::Variant& Zmov,
                         const rt::Variant& Xrot, const rt::Variant& Yrot, const rt::Variant& Zrot);
  /// World transform: a scale, a rotation, then a translation, from vectors.
  void OBJECT_Scale_Rotate_MovEX(const dx::D3DVECTOR& Vscal, const dx::D3DVECTOR& Vrot, const dx::D3DVECTOR& Vmov);
  /// The identity, from the root object.
  dx::D3DMATRIX ID_Matrix() const;
  /// dSource turned about x, then y, then z (degrees); zero angles are skipped.
  dx::D3DMATRIX MRotate(const dx::D3DMATRIX& dSource, float nValueX, float nValueY, float nValueZ);

  // ======================================================================================
  // Vector helpers
  // ======================================================================================
  /// Unchecked: a value beyond the float range becomes an infinity.
  dx::D3DVECTOR korva_MakeVector(double A, double B, double C) const;
  /// The vector (A, B, C); a value beyond the float range raises 6.
  dx::D3DVECTOR Vector(const rt::Variant& A, const rt::Variant& B, const rt::Variant& C) const;
  /// Vc divided by sing (0 raises 11).
  dx::D3DVECTOR VecDIV(const dx::D3DVECTOR& Vc, const rt::Variant& sing) const;
  /// A + B.
  dx::D3DVECTOR VAdd(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// Negates v in place.
  void VectorNegate(dx::D3DVECTOR& v) const;
  /// -v.
  dx::D3DVECTOR VNegate(const dx::D3DVECTOR& v) const;
  /// Dest = A - B.
  void VectorSubtract(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// A - B.
  dx::D3DVECTOR Vsub(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// Returns Dest + A; Dest is not changed.
  dx::D3DVECTOR VectorAdd(const dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A) const;
  /// Each component's absolute value.
  dx::D3DVECTOR VertorABS(const dx::D3DVECTOR& Vin) const;
  /// Returns A × Dest; Dest is not changed.
  dx::D3DVECTOR VectorCrossProduct(const dx::D3DVECTOR& Dest, const dx::D3DVECTOR& A) const;
  /// The cross product A x B.
  dx::D3DVECTOR VCross(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// Vin times A.
  dx::D3DVECTOR VecTIME(const dx::D3DVECTOR& Vin, const rt::Variant& A) const;
  /// In place; a zero vector stays zero; never reports an error.
  void VectorNormalize(dx::D3DVECTOR& Dest) const;
  /// The distance between the two points.
  float VectorNormal(const dx::D3DVECTOR& Va, const dx::D3DVECTOR& Vb) const;
  /// (0, 0, 0) whatever the arguments.
  dx::D3DVECTOR VectorMISSING(const dx::D3DVECTOR& Va, float Norme) const;
  /// The unit vector along Dest.
  dx::D3DVECTOR VNormalize(const dx::D3DVECTOR& Dest) const;
  /// A · B.
  float VectorDotProduct(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// A · B.
  float VDot(const dx::D3DVECTOR& A, const dx::D3DVECTOR& B) const;
  /// Dest = S1·V1 + s2·V2; Dest may be one of the inputs.
  void VectorAddAndScale(dx::D3DVECTOR& Dest, float S1, const dx::D3DVECTOR& V1, float s2,
                         const dx::D3DVECTOR& V2) const;
  /// Dest = Src.
  void VectorCopy(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& Src) const;
  /// A copy of Src.
  dx::D3DVECTOR VCopy(const dx::D3DVECTOR& Src) const;
  /// The position of a vertex.
  dx::D3DVECTOR VERtoc(const dx::D3DVERTEX& VERT) const;
  /// The position of a lit vertex.
  dx::D3DVECTOR LVERtoc(const dx::D3DLVERTEX& VERT) const;
  /// The point halfway between Va and Vb.
  dx::D3DVECTOR Vmiddle(const dx::D3DVECTOR& Va, const dx::D3DVECTOR& Vb) const;
  /// Dest = Src times S.
  void VectorScale(dx::D3DVECTOR& Dest, const dx::D3DVECTOR& Src, float S) const;
  /// Src times S.
  dx::D3DVECTOR VScale(const dx::D3DVECTOR& Src, float S) const;
  /// The cross product dV1 x dV2.
  dx::D3DVECTOR VCrossProduct(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2) const;
  /// dV1 · dV2.
  float VDotProduct(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2) const;
  /// dV1 - dV2.
  dx::D3DVECTOR VSubtract(const dx::D3DVECTOR& dV1, const dx::D3DVECTOR& dV2) const;
  /// (0, 0, 0) whatever the argument.
  dx::D3DVECTOR VectorSETPOS(const dx::D3DVECTOR& Vorigin) const;
  /// A lit vertex at v in the colour, with texture coordinates tu, tv.
  dx::D3DLVERTEX vecLVertex(const dx::D3DVECTOR& v, int32_t color, const rt::Variant& tu, const rt::Variant& tv) const;
  /// The normal is always (0, 0, 0).
  dx::D3DVERTEX vecVertex(const dx::D3DVECTOR& v, const rt::Variant& tu, const rt::Variant& tv) const;
  /// A vertex of position, normal and texture coordinates.
  dx::D3DVERTEX RVertex(const dx::D3DVECTOR& Vect, const dx::D3DVECTOR& vNorm, float tu, float tv) const;

 private:
  dx::D3DVECTOR CopyVector(const dx::D3DVECTOR& v) const;

 public:

  // ======================================================================================
  // Procedural geometry
  // ======================================================================================
  /// Lit rectangle of two quads in eight shades of (R, G, B), red in the low byte; the corners
  /// share the coordinate of the plane (z, then y, then x tested; the last match wins).
  void Make_PlaneSURF(rt::Array<dx::D3DLVERTEX>& VER, const dx::D3DVECTOR& Vec_From, const dx::D3DVECTOR& VEC_to,
                      int32_t R, int32_t G, int32_t B, int32_t Xtile, int32_t Ytile);
  /// 48 lit vertices: the six sides of the box from Vec_From spanning VEC_SIZE, eight each.
  void MakeAux_SolidCUBE(rt::Array<dx::D3DLVERTEX>& VER, const dx::D3DVECTOR& Vec_From,
                         const dx::D3DVECTOR& VEC_SIZE, int32_t R, int32_t G, int32_t B, int32_t Xtile,
                         int32_t Ytile);
  /// 24 unlit vertices of a cube of edge Size centred on the origin.
  void CreateCube(rt::Array<dx::D3DVERTEX>& Vertices, float Size);
  /// 24 unlit vertices of a box of extents Vsize centred on the origin, the texture tiled.
  void CreateCubeEX(rt::Array<dx::D3DVERTEX>& Vertices, const dx::D3DVECTOR& Vsize,
                    const rt::Variant& TileX = rt::Variant(static_cast<int16_t>(1)),
                    const rt::Variant& TileY = rt::Variant(static_cast<int16_t>(1)));
  /// The inner walls, floor and ceiling of a piece; RETBOX receives (vPOS, vPOS + Vsize).
  void Create_CONSTUCTION(rt::Array<dx::D3DVERTEX>& Vertices, const dx::D3DVECTOR& vPOS,
                          const dx::D3DVECTOR& Vsize, dx::D3DRMBOX& RETBOX, KORVA_CONSTRUCTION_CONST ORIENTATION,
                          const rt::Variant& TileX = rt::Variant(static_cast<int16_t>(1)),
                          const rt::Variant& TileY = rt::Variant(static_cast<int16_t>(1)));
  /// True when vPOS has come within STEPcol of the piece's walls (from inside or outside).
  rt::Boolean Colision_BOX(const dx::D3DVECTOR& vPOS, const dx::D3DRMBOX& BOX, KORVA_CONSTRUCTION_CONST BOX_type,
                           KORVA_COLLISION_style IN_box = IN_BLOX,
                           const rt::Variant& STEPcol = rt::Variant(static_cast<int16_t>(5)));
  /// The box from Vec_MIN to Vec_MAX.
  dx::D3DRMBOX GetBOX(const dx::D3DVECTOR& Vec_MIN, const dx::D3DVECTOR& Vec_MAX);
  /// Draws the quads of a piece; TEXTURE_MUR is not bound (the walls show stage 0's texture).
  void Render_CONSTRUCTION(const rt::Array<dx::D3DVERTEX>& VERTIK, KORVA_CONSTRUCTION_CONST ORIENTATION,
                           const rt::Ref<dx::DirectDrawSurface7>& TEXTURE_SOL = nullptr,
                           const rt::Ref<dx::DirectDrawSurface7>& TEXTURE_ROOF = nullptr,
                           const rt::Ref<dx::DirectDrawSurface7>& TEXTURE_MUR = nullptr);
  /// Four unlit vertices of an upward floor quad at y = Vsize.y / 2, centred on the origin.
  void Create_PlaneSurf(rt::Array<dx::D3DVERTEX>& Vertices, const dx::D3DVECTOR& Vsize,
                        const rt::Variant& TileX = rt::Variant(static_cast<int16_t>(1)),
                        const rt::Variant& TileY = rt::Variant(static_cast<int16_t>(1)));
  /// Four unlit vertices of a downward roof quad at y = -Vsize.y / 2.
  void Create_Roof_Surf(rt::Array<dx::D3DVERTEX>& Vertices, const dx::D3DVECTOR& Vsize,
                        const rt::Variant& TileX = rt::Variant(static_cast<int16_t>(1)),
                        const rt::Variant& TileY = rt::Variant(static_cast<int16_t>(1)));
  /// Six strips of four from the indices 0, 4, ..., 20; every strip is checked before drawing.
  void RenderCUBE(const rt::Array<dx::D3DVERTEX>& VERTIK);
  /// One strip of the first four vertices.
  void RenderPlane_SURF(const rt::Array<dx::D3DVERTEX>& VERTIK);
  /// Latitude-longitude sphere of dwNumRings rings and a 16-bit triangle list;
  /// pdwNumVertices and pdwNumIndices are neither read nor written.
  void CreateSphere(rt::Array<dx::D3DVERTEX>& pVertices, int32_t pdwNumVertices, rt::Array<int16_t>& pIndices,
                    int32_t pdwNumIndices, float fRadius, int32_t dwNumRings);
  /// A vertex of position, normal and texture coordinates.
  dx::D3DVERTEX Vertex(const dx::D3DVECTOR& Vect, const dx::D3DVECTOR& vNorm, float tu, float tv);
  /// One strip of Count lit vertices from index 0 (a negative Count raises 5).
  void Render_surf(const rt::Array<dx::D3DLVERTEX>& PLA, int32_t Count = 8);
  /// Six strips of eight from the indices 0, 8, ..., 40.
  void Render_AUXcube(const rt::Array<dx::D3DLVERTEX>& PLA);
  /// A grid of white lit vertices with random heights and a zero border, and its 16-bit
  /// triangle list. RDOM is not read.
  rt::Variant Load_Random_Terrain(const dx::D3DVECTOR& Vec_From, const dx::D3DVECTOR& VEC_to,
                                  rt::Array<dx::D3DLVERTEX>& VertexX, rt::Array<int16_t>& IndEXX,
                                  const rt::Variant& XPrecision, const rt::Variant& ZPrecision,
                                  const rt::Variant& YFactor, float tu, float tv, int16_t RDOM = 1000);

 private:
  /// A lit vertex with one colour in both colour and specular.
  dx::D3DLVERTEX LVertexFromVec(const dx::D3DVECTOR& position, int32_t colour, const rt::Variant& tu,
                                const rt::Variant& tv);

 public:
  // ======================================================================================
  // Collision tests
  // ======================================================================================
  /// True when the ray misses one of the triangles (elements taken three at a time).
  rt::Boolean ISnot_Colision(const rt::Array<dx::D3DVERTEX>& OBJvert, const dx::D3DVECTOR& origine,
                             const dx::D3DVECTOR& Direction);
  /// True when origine lies exactly on the line through the first two vertices of a group of four.
  rt::Boolean COLISON_on(const rt::Array<dx::D3DVERTEX>& OBJvert, const dx::D3DVECTOR& origine);
  /// True when POSme is within 3 units (x-z plane) of one of the segments (i, i + 1).
  rt::Boolean Colision_VERTEX(const rt::Array<dx::D3DVERTEX>& OBJvert, const dx::D3DVECTOR& POSme);
  /// As Colision_VERTEX, over lit vertices.
  rt::Boolean Colision_LVERTEX(const rt::Array<dx::D3DLVERTEX>& OBJvert, const dx::D3DVECTOR& POSme);
  /// Two-sided ray / triangle test: 1 on a hit. U and v are written before they are tested.
  uint8_t RayCollision(const dx::D3DVECTOR& orig, const dx::D3DVECTOR& Dir, const dx::D3DVECTOR& vert0,
                       const dx::D3DVECTOR& Vert1, const dx::D3DVECTOR& Vert2, double& T, double& U, double& v);
  /// The distance between the two points.
  double getdist3d(const dx::D3DVECTOR& sphere2, const dx::D3DVECTOR& sphere1);
  /// Both radii are set to 15 before the test.
  rt::Boolean CheckSphereCollision(const dx::D3DVECTOR& object1, const dx::D3DVECTOR& object2,
                                   float& Sphere1Radius, float& Sphere2Radius);

 private:
  /// Integer 1 when the point at distances a, b from the ends of a segment of length c lies
  /// within 3 units of it, between its ends; Empty otherwise.
  rt::Variant SegmentNearTest(const rt::Variant& a, const rt::Variant& b, const rt::Variant& c);

 public:
  // ======================================================================================
  // Vertex-array operations
  // ======================================================================================
  /// Moves every vertex by (TransX, TransY, TransZ).
  rt::Variant MOVe_Vertext(rt::Array<dx::D3DVERTEX>& OBJvert, double TransX, double TransY, double TransZ);
  /// Adds (cos Xangle, sin Yangle, sin Zangle) to every vertex: a shift, not a turn.
  rt::Variant Rotate_Vertext(rt::Array<dx::D3DVERTEX>& OBJvert, const rt::Variant& Xangle,
                             const rt::Variant& Yangle, const rt::Variant& Zangle);
  /// Does nothing.
  void SET_Gamma(float GammaLevel);
  /// Adds |c - t| to each coordinate c.
  rt::Variant SET_VERTEXT_position(rt::Array<dx::D3DVERTEX>& OBJvert, float TransX, float TransY, float TransZ);
  /// Moves every vertex onto (TransX, TransY, TransZ).
  rt::Variant SET_LVERTEXT_position(rt::Array<dx::D3DLVERTEX>& OBJvert, float TransX, float TransY,
                                    float TransZ);
  /// Scales about the origin.
  rt::Variant SCALEvertex(rt::Array<dx::D3DVERTEX>& OBJvert, float TransX, float TransY, float TransZ);
  /// Scales lit vertices about the origin.
  rt::Variant SCALElvertex(rt::Array<dx::D3DLVERTEX>& OBJvert, float TransX, float TransY, float TransZ);

  // ======================================================================================
  // Cube table
  // ======================================================================================
  /// Adds a textured box (texture 64 x 64 from TEXT_file when given); R, G, B are not read.
  int16_t ADD_cubeEXTERN_face(const dx::D3DVECTOR& Origin, const dx::D3DVECTOR& Size, int32_t R, int32_t G,
                              int32_t B, const std::string& TEXT_file = std::string(),
                              const rt::Variant& TileX = rt::Variant(static_cast<int16_t>(1)),
                              const rt::Variant& TileY = rt::Variant(static_cast<int16_t>(1)));
  /// Binds the entry's texture, optionally keeps the camera out of it, and draws it at its centre.
  void Render_EXTERNcube(const rt::Variant& Pindex, rt::Boolean UseCamColision = rt::False,
                         Korva_VERTEX_type TYPvertex = vertex_TYPE);

  // ======================================================================================
  // Device dialog
  // ======================================================================================
  /// Shows the "Select DRIVERS" dialog for this engine and returns Empty when it is closed.
  /// OK opens the display through Initialize_EngineEX; Cancel and the close box leave the
  /// engine as it was. A failing enumeration fails the call with its error.
  rt::Variant INIT_ShowDialog(win::HWND Hand);

 private:
  // --- set-up steps ---
  // The Direct3D step. For Initialize_EngineEX (`engineEX`) the z-buffer formats, the
  // z-buffer memory and the first device follow `D3D_GUID`, MEMORY is kept and the far plane
  // is 30000. True when a 3D device was made; false when the colour-depth test stopped the
  // step or no device could be created.
  bool Initialize_Direct3D(win::HWND Hand, const std::string& D3D_GUID = {}, bool engineEX = false);
  void Initialize_DirectInput(win::HWND Hand);
  /// The windowed DirectDraw step up to the clipper (both windowed entry points).
  void WindowedDirectDraw(win::HWND Hand, const std::string& ddrawGuid);
  /// The full-screen DirectDraw step up to the back buffer (both full-screen entry points).
  void FullScreenDirectDraw(win::HWND Hand, const std::string& ddrawGuid, int16_t width, int16_t height,
                            uint8_t bpp);
  win::RECT MakeRECT(const rt::Variant& Left, const rt::Variant& Top, const rt::Variant& Right,
                     const rt::Variant& Bottom) const;

  // --- storage of the public variables ---
  mutable rt::Ref<dx::DirectX7> DX_7_;
  rt::Ref<dx::DirectDraw7> ddraw_;
  rt::Ref<dx::DirectDrawSurface7> Prim_;
  rt::Ref<dx::DirectDrawSurface7> BAK_;
  rt::Boolean PAUSE_is_on_ = rt::False;
  int32_t Pause_DC_ = 0;
  rt::Boolean Check_Mouse_cam_ = rt::False;
  int32_t MEMORY_ = 0;
  rt::Ref<dx::Direct3D7> d3d_;
  rt::Ref<dx::DirectDrawSurface7> ZBuffer_;
  rt::Ref<dx::Direct3DDevice7> D3D_DEV_;
  int32_t lheight_ = 0;
  int32_t lWidth_ = 0;
  float PIFactor_ = 0;
  int32_t device_CLEAR_COLOR_ = 0;
  rt::Boolean LOG_console_is_ON_ = rt::False;
  rt::Boolean Colision_CUBE_ = rt::False;
  rt::Ref<rt::Object> DsounD_;
  int16_t Total_SoundBUF_ = 0;
  rt::Boolean IS_DSound3D_ = rt::False;
  rt::Ref<dx::DirectSound3DListener> DS_Listener_;
  rt::Ref<dx::DirectInputDevice7> Dinput_DEV_;
  rt::Ref<dx::DirectInput7> Dinput_;
  rt::Boolean Dinput_isINIT_ = rt::False;
  rt::Variant NBFrame_;
  MODA wType_ = NOt_init;
  double FOGdensity_ = 0;
  float PrecisionCollide_ = 0;
  rt::Boolean CHECK_terrain_Colision_ = rt::False;
  float HORIZON_z_ = 0;
  rt::Boolean CLOUD_is_Active_ = rt::False;
  rt::Boolean RAIN_ison_ = rt::False;

  // --- private fields (declaration order of the engine) ---
  rt::Ref<dx::DirectDrawClipper> Clipper;
  rt::Array<dx::D3DRECT> ClearRects{0, 0};  ///< one rectangle, index 0
  dx::D3DVIEWPORT7 Viewport;
  rt::Boolean AlphaCmpSupported = rt::False;
  int32_t DarkingCounter = 0;
  dx::D3DMATRIX ViewMatrix;
  dx::D3DMATRIX ScratchMatrix;
  rt::Array<std::string> ConsoleLines;  ///< numbered from 1
  int16_t ConsoleLineCount = 0;
  dx::D3DVECTOR WorldMin;
  dx::D3DVECTOR WorldMax;
  rt::Array<SoundBufferSlot> EngineSoundSlot;  ///< numbered from 1; nothing adds to it
  dx::DIKEYBOARDSTATE KeyboardState;
  rt::Ref<dx::DirectInputDevice7> MouseDevice;
  mutable dx::DIMOUSESTATE MouseState;  ///< written by the read-only mouse properties
  mutable win::POINTAPI CursorPoint;
  float NearPlane = 0;
  float FarPlane = 0;
  double FieldOfView = 0;
  dx::D3DVECTOR CameraEye;
  dx::D3DVECTOR CameraAt;
  double CameraYaw = 0;
  double CameraPitch = 0;
  LookLine LookLineXZ;
  int32_t MouseCentreX = 0;
  int32_t MouseCentreY = 0;
  rt::Boolean JumpActive = rt::False;
  float JumpSpeed = 0;
  float JumpMaxHeight = 0;
  float JumpHeight = 0;
  float JumpBaseY = 0;
  dx::D3DVECTOR LastEye;
  double StrafeAngle = 0;
  win::RECT WindowRect;
  win::RECT BackBufferRect;
  rt::Variant FrameCounter30;  ///< holds an Integer once counted
  float LastFpsTime = 0;
  float FramesPerSecondValue = 0;
  float FramesLastSecond = 0;
  int32_t LastSecondTick = 0;
  int16_t FrameCount = 0;
  rt::Variant PreviousTick;  ///< holds a Long once set; Empty before the first FLIPP
  rt::Array<ExternCube> ExternCubes;  ///< records 0 .. ExternCubeCount - 1 in use
  int16_t ExternCubeCount = 0;
  rt::Array<dx::D3DLIGHT7> LightTable;  ///< from 0; one spare record beyond the lights in use
  int16_t LightCount = 0;
  int16_t NextLightIndex = 0;
  rt::Array<dx::D3DTLVERTEX> EffectQuad{1, 4};  ///< numbered 1 to 4
  rt::Ref<dx::DirectDrawSurface7> SkyTexture;
  /// This engine changed the display mode and has not restored it yet (FreeDX or the drop does).
  bool DisplayModeChanged = false;

  // --- working state of later groups (camera moves, rain, collision tests) goes here ---
};

}  // namespace korva
#pragma GCC visibility pop
