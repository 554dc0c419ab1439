// Any file handed to the animated model object as an MD2 model, then animated and drawn through a
// device: loads, stops or fails with a run-time error; never an access out of bounds, and frame
// decoding never writes past its lists. Seeds: sydney.md2, faerie.md2 and gun.md2.
#include "model_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  const std::string path = korvafuzz::WriteInput("md2", "md2", data, size);
  if (path.empty()) return 0;
  auto model = rt::New<cKorva_MDLfile>();
  model->Load_MDL(path, korvafuzz::Host::Get().engine);
  korvafuzz::InScene([&] {
    model->SetAnimation(-1);
    dx::Platform::AdvanceTime(70);
    model->Render(rt::False);
    model->SetAnimationName("a");
    dx::Platform::AdvanceTime(90);
    model->Render();
    model->SetAnimation(1);
    model->Render();
  });
  return 0;
}
