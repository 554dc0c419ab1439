// Irrlicht's software renderers for the scene bench, driven as an Irrlicht host draws: a device
// with its own X window, then every frame run(), beginScene, the transforms, lights, fog and
// material set on the video driver, immediate draws from the host's arrays, endScene (the
// present into the window) and the driver's screenshot as the frame's read-back. Irrlicht's
// headers predate C++20, so this file is built as C++17 and offers plain functions.
#include <irrlicht.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
irr::IrrlichtDevice* device = nullptr;
irr::video::IVideoDriver* driver = nullptr;
std::vector<irr::video::ITexture*> textures;
irr::video::SMaterial material;
irr::video::SColorf ambient(0, 0, 0, 1);

// The host's vertex: position, normal, ARGB colour, texture coordinates.
static_assert(sizeof(irr::video::S3DVertex) == 9 * 4, "S3DVertex is the host's vertex layout");

irr::core::matrix4 Matrix(const float* m) {
  irr::core::matrix4 out(irr::core::matrix4::EM4CONST_NOTHING);
  out.setM(m);
  return out;
}
}  // namespace

// `burnings` picks Burning's Video, else the older software driver. The window shows on
// $DISPLAY.
bool IrrlichtScenesOpen(int w, int h, bool burnings) {
  irr::SIrrlichtCreationParameters p;
  p.DeviceType = irr::EIDT_X11;
  p.DriverType = burnings ? irr::video::EDT_BURNINGSVIDEO : irr::video::EDT_SOFTWARE;
  p.WindowSize = irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(w), static_cast<irr::u32>(h));
  p.Bits = 32;
  p.ZBufferBits = 16;
  p.LoggingLevel = irr::ELL_NONE;
  device = irr::createDeviceEx(p);
  if (!device) return false;
  driver = device->getVideoDriver();
  // As the host's textures: one level, sampled bilinear.
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  driver->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, true);
  return true;
}

void IrrlichtScenesClose() {
  textures.clear();
  ambient = irr::video::SColorf(0, 0, 0, 1);
  if (device) device->drop();
  device = nullptr;
  driver = nullptr;
}

// A 16-bit picture, 565 or 4444 (ARGB), uploaded once; answers its index. Handed over as 8888,
// each channel widened by bit replication (Burning's Video's own 565 upload gives garbage).
int IrrlichtScenesTexture(int w, int h, bool argb4444, const uint16_t* px) {
  std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t c = px[i];
    if (argb4444) {
      argb[i] = ((c >> 12) & 15) * 0x11000000u | ((c >> 8) & 15) * 0x110000u | ((c >> 4) & 15) * 0x1100u | (c & 15) * 0x11u;
    } else {
      const uint32_t r = c >> 11, g = (c >> 5) & 63, b = c & 31;
      argb[i] = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
  }
  const irr::core::dimension2d<irr::u32> size(static_cast<irr::u32>(w), static_cast<irr::u32>(h));
  irr::video::IImage* im = driver->createImageFromData(irr::video::ECF_A8R8G8B8, size, argb.data(), false);
  irr::video::ITexture* t = driver->addTexture(irr::io::path("korva") + irr::io::path(static_cast<int>(textures.size())), im);
  im->drop();
  textures.push_back(t);
  return static_cast<int>(textures.size()) - 1;
}

// Starts a frame cleared to `clear` (ARGB); false once the window is gone.
bool IrrlichtScenesBegin(uint32_t clear) {
  if (!device->run()) return false;
  return driver->beginScene(true, true, irr::video::SColor(clear));
}

// Projection first: Burning's Video combines the two only when the view is set.
void IrrlichtScenesCamera(const float* view, const float* proj) {
  driver->setTransform(irr::video::ETS_PROJECTION, Matrix(proj));
  driver->setTransform(irr::video::ETS_VIEW, Matrix(view));
}

void IrrlichtScenesWorld(const float* world) { driver->setTransform(irr::video::ETS_WORLD, Matrix(world)); }

// Linear vertex fog by view depth.
void IrrlichtScenesFog(uint32_t colour, float start, float end) {
  driver->setFog(irr::video::SColor(colour), irr::video::EFT_FOG_LINEAR, start, end, 0.0f, false, false);
}

// Global ambient, then the lights (none, or a directional and a point light) for the frame.
// Burning's Video lights with its lights' ambient colours but not the global one: the first
// light carries it.
void IrrlichtScenesAmbient(float r, float g, float b) {
  ambient = irr::video::SColorf(r, g, b, 1);
  driver->setAmbientLight(ambient);
}
void IrrlichtScenesClearLights() { driver->deleteAllDynamicLights(); }
void IrrlichtScenesLight(bool point, const float* v, const float* rgb, float range, float att0, float att1) {
  irr::video::SLight l;
  l.Type = point ? irr::video::ELT_POINT : irr::video::ELT_DIRECTIONAL;
  (point ? l.Position : l.Direction) = irr::core::vector3df(v[0], v[1], v[2]);
  l.DiffuseColor = irr::video::SColorf(rgb[0], rgb[1], rgb[2], 1);
  l.AmbientColor = driver->getDynamicLightCount() == 0 ? ambient : irr::video::SColorf(0, 0, 0, 1);
  l.SpecularColor = irr::video::SColorf(0, 0, 0, 1);
  l.Radius = range;
  l.Attenuation = irr::core::vector3df(att0, att1, 0);
  l.CastShadows = false;
  driver->addDynamicLight(l);
}

// The texture modulated by the vertex colour (lit: by the lighting of a white material),
// opaque or blended source-alpha over the frame.
void IrrlichtScenesMaterial(int texture, bool lighting, bool fog, bool blend, bool zwrite, bool cull) {
  material = irr::video::SMaterial();
  material.setTexture(0, textures[static_cast<size_t>(texture)]);
  material.TextureLayer[0].BilinearFilter = true;
  material.Lighting = lighting;
  material.FogEnable = fog;
  material.ZWriteEnable = zwrite;
  material.ZBuffer = irr::video::ECFN_LESSEQUAL;
  material.BackfaceCulling = cull;
  material.GouraudShading = true;
  material.AmbientColor = irr::video::SColor(255, 255, 255, 255);
  material.DiffuseColor = irr::video::SColor(255, 255, 255, 255);
  material.EmissiveColor = irr::video::SColor(255, 0, 0, 0);
  material.SpecularColor = irr::video::SColor(255, 0, 0, 0);
  material.Shininess = 0;
  material.ColorMaterial = lighting ? irr::video::ECM_NONE : irr::video::ECM_DIFFUSE;
  // Burning's Video's one-texture blend draws whole dark squares (the texture's alpha does not
  // shape them); its alpha-channel material blends by the texture's alpha, not the vertex's.
  material.MaterialType = blend ? irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL : irr::video::EMT_SOLID;
  driver->setMaterial(material);
}

// Vertices as the host's layout (see above); `strip`: one triangle strip, else a list.
void IrrlichtScenesDraw(const void* vertices, int count, const uint16_t* indices, int indexCount, bool strip) {
  driver->drawVertexPrimitiveList(vertices, static_cast<irr::u32>(count), indices,
                                  static_cast<irr::u32>(strip ? indexCount - 2 : indexCount / 3),
                                  irr::video::EVT_STANDARD,
                                  strip ? irr::scene::EPT_TRIANGLE_STRIP : irr::scene::EPT_TRIANGLES,
                                  irr::video::EIT_16BIT);
}

// Presents the frame and reads it back; `out` (w x h ARGB, may be null) receives it.
void IrrlichtScenesEnd(uint32_t* out, int w, int h) {
  driver->endScene();
  irr::video::IImage* shot = driver->createScreenShot();
  if (!shot) return;
  const irr::core::dimension2d<irr::u32> d = shot->getDimension();
  if (out && static_cast<int>(d.Width) == w && static_cast<int>(d.Height) == h) {
    if (shot->getColorFormat() == irr::video::ECF_A8R8G8B8) {
      std::memcpy(out, shot->lock(), static_cast<size_t>(w) * h * 4);
      shot->unlock();
    } else {  // the older driver's 1555 frame
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          out[static_cast<size_t>(y) * w + x] = shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y)).color;
    }
  }
  shot->drop();
}
