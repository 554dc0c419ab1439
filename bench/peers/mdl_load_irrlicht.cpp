// Irrlicht's MD2 loader for bench_mdl_load: a null video device and its scene manager; each
// load goes through the mesh cache and is removed from it again, so every run reads the file.
#include <irrlicht.h>

namespace irrpeer {

void* Open() {
  irr::IrrlichtDevice* d = irr::createDevice(irr::video::EDT_NULL);
  if (d) d->getLogger()->setLogLevel(irr::ELL_NONE);
  return d;
}

bool Load(void* device, const char* file) {
  auto* d = static_cast<irr::IrrlichtDevice*>(device);
  irr::scene::ISceneManager* smgr = d->getSceneManager();
  irr::scene::IAnimatedMesh* mesh = smgr->getMesh(file);
  if (!mesh) return false;
  smgr->getMeshCache()->removeMesh(mesh);
  return true;
}


}  // namespace irrpeer
