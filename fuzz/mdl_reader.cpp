// Any file handed to the animated model object as an MDL studio model, with its companion files,
// then posed and drawn through a device: loads, skips or fails with a run-time error; never an
// access out of bounds. The input is the model followed by its companions, each starting at its
// magic: the first later "IDST" piece is the texture file (<name>t.mdl), every "IDSQ" piece the
// next sequence-group file (<name>01.mdl, <name>02.mdl, ...). Seeds (fuzz/seed_corpus.py): the
// HL1 models of assimp-testmodels joined to their companions, and yodan.mdl.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_input.hpp"

namespace {

constexpr int kMaxGroups = 12;

// Where each piece starts: 0, then every later "IDST" or "IDSQ".
std::vector<size_t> Pieces(const uint8_t* data, size_t size) {
  std::vector<size_t> starts{0};
  for (size_t i = 4; i + 4 <= size; ++i)
    if (std::memcmp(data + i, "IDST", 4) == 0 || std::memcmp(data + i, "IDSQ", 4) == 0) starts.push_back(i);
  return starts;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korva;
  const std::vector<size_t> starts = Pieces(data, size);
  auto end = [&](size_t k) { return k + 1 < starts.size() ? starts[k + 1] : size; };
  const std::string path = korvafuzz::WriteInput("mdl", "mdl", data, end(0));
  if (path.empty()) return 0;
  const std::string stem = path.substr(0, path.size() - 4);
  // The companions of the previous input go first.
  std::remove((stem + "t.mdl").c_str());
  for (int g = 1; g <= kMaxGroups; ++g) std::remove((stem + (g < 10 ? "0" : "") + std::to_string(g) + ".mdl").c_str());
  bool texture = false;
  int group = 0;
  for (size_t k = 1; k < starts.size(); ++k) {
    const uint8_t* piece = data + starts[k];
    const size_t n = end(k) - starts[k];
    if (piece[3] == 'T' && !texture) {
      texture = true;
      WriteFile(stem + "t.mdl", piece, n);
    } else if (piece[3] == 'Q' && group < kMaxGroups) {
      ++group;
      WriteFile(stem + (group < 10 ? "0" : "") + std::to_string(group) + ".mdl", piece, n);
    }
  }
  auto model = rt::New<cKorva_MDLfile>();
  model->Load_MDL(path, korvafuzz::Host::Get().engine);
  korvafuzz::InScene([&] {
    model->SetSpeed(1);
    model->EnableShadowing(rt::True);
    for (int16_t seq : {int16_t{0}, int16_t{1}, int16_t{2}}) {
      model->SetAnimation(seq);
      dx::Platform::AdvanceTime(70);
      model->Render();
    }
    model->MDL_MouthControllerAssign(50);
    model->Render();
  });
  return 0;
}
