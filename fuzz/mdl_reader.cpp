// Any file handed to the animated model object as an MDL studio model (with whatever companion
// texture and sequence-group files the input announces, which are absent), then posed and drawn
// through a device: loads, skips or fails with a run-time error; never an access out of bounds.
// Seeds: yodan.mdl and the HL1 models of assimp-testmodels.
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  const std::string path = korvafuzz::WriteInput("mdl", "mdl", data, size);
  if (path.empty()) return 0;
  auto model = rt::New<cKorva_MDLfile>();
  model->Load_MDL(path, korvafuzz::Host::Get().engine);
  korvafuzz::InScene([&] {
    model->SetSpeed(1);
    model->EnableShadowing(rt::True);
    for (int16_t seq : {int16_t{0}, int16_t{1}}) {
      model->SetAnimation(seq);
      dx::Platform::AdvanceTime(70);
      model->Render();
    }
    model->MDL_MouthControllerAssign(50);
    model->Render();
  });
  return 0;
}
