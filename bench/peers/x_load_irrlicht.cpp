// Irrlicht's mesh loading for the side-by-side load benches. Irrlicht's headers predate C++20,
// so this file is built as C++17 and offers plain functions.
#include <irrlicht.h>

namespace {
irr::IrrlichtDevice* device = nullptr;
}

bool IrrlichtLoadBegin() {
  irr::SIrrlichtCreationParameters p;
  p.DriverType = irr::video::EDT_NULL;
  p.LoggingLevel = irr::ELL_NONE;
  device = irr::createDeviceEx(p);
  if (!device) return false;
  return true;
}

// Loads the file and drops it from the mesh cache, so the next load reads the file again.
bool IrrlichtLoad(const char* file) {
  irr::scene::ISceneManager* smgr = device->getSceneManager();
  irr::scene::IAnimatedMesh* mesh = smgr->getMesh(file);
  if (!mesh) return false;
  smgr->getMeshCache()->removeMesh(mesh);
  return true;
}

void IrrlichtLoadEnd() {
  if (device) device->drop();
  device = nullptr;
}
