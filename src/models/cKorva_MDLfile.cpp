// The animated model object itself: construction, loading, drawing dispatch, animation choice and
// the name and index lookups.
#include "models/cKorva_MDLfile.hpp"

#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Text.hpp"

namespace korva {

namespace {
constexpr const char* kActorMeshName = "KorvaMDLActor";

// Substring test of the name searches: upper-cased, from the first character.
bool NameMatches(const std::string& candidate, const std::string& wanted) {
  // InStr counts positions from 1 and gives 0 for no match, so a hit anywhere in the name counts:
  // "run" is found in "RunAway" at 1 and in "Prune" at 2.
  return rt::InStr(rt::UCase(candidate), rt::UCase(wanted)) > 0;
}
}  // namespace

cKorva_MDLfile::cKorva_MDLfile() {
  int16_t slot = 1;
  // The search starts at 1 although slot 0 exists, and slot 1 is also the fallback when none is
  // free. Actor makes each record it is asked for, so the chosen slot has one afterwards.
  for (int32_t s = 1; s <= kActorSlots; ++s)
    if (Actor(s).InUse == 0) {
      slot = static_cast<int16_t>(s);
      break;
    }
  ActorMeshes_[slot] = rt::New<Mesh>();
  // The table entry and ActorMesh_ refer to the same mesh, so the settings below apply to both.
  ActorMesh_ = ActorMeshes_[slot];
  ActorSlot_ = slot;
  ActorMesh_->SetMeshName(kActorMeshName);
  ActorMesh_->SetMeshFlags(32);
  ActorMesh_->SetPrimitiveType(4);
  ActorMesh_->SetVertexType(1);
}

cKorva_MDLfile::~cKorva_MDLfile() {
  ActorMesh_ = nullptr;
  // Looked up with find instead of Actor, which could allocate a record or raise an error inside
  // the destructor.
  if (auto it = Actors_.find(ActorSlot_); it != Actors_.end()) it->second->InUse = 0;
}

MeshRecord& cKorva_MDLfile::Actor(int32_t slot) {
  if (slot < 0 || slot > kActorSlots) rt::Raise(rt::errSubscript);
  // The map gives a null pointer for a slot not reached before, and the record is then made on the
  // spot. Records live on the heap, so a returned reference stays valid while other slots are
  // added.
  auto& r = Actors_[slot];
  if (!r) r = std::make_unique<MeshRecord>();
  return *r;
}

rt::Ref<dx::DirectDrawSurface7> cKorva_MDLfile::TextureSurface(int32_t slot) const {
  if (slot < 0 || slot > kTextureSlots) rt::Raise(rt::errSubscript);
  return TextureSurfaces_[static_cast<size_t>(slot)];
}

const std::string& cKorva_MDLfile::TextureName(int32_t slot) const {
  if (slot < 0 || slot > kTextureSlots) rt::Raise(rt::errSubscript);
  return TextureNames_[static_cast<size_t>(slot)];
}

korva_DX7& cKorva_MDLfile::Engine() {
  // Lets a method that needs the engine, such as Load_MD2mainTexture, run before Load_MDL has
  // handed one over.
  if (!KVX_) KVX_ = rt::New<korva_DX7>();
  return *KVX_;
}

dx::DirectX7& cKorva_MDLfile::Root() { return *Engine().DX_7(); }

void cKorva_MDLfile::Load_MDL(const std::string& filename, const rt::Ref<korva_DX7>& cDX7, rt::Boolean) {
  // Stored before the read, so that anything the read asks of Engine() goes to the caller's engine
  // and not to one made on demand.
  KVX_ = cDX7;
  Read_MDLfile(filename);
  // Tested after the read because the file's magic decides the kind; only the skeletal format has
  // bones to set up.
  if (FileKind_ == 1) InitSkeletonIfLoaded();
  SetModelLoaded(rt::True);
}

void cKorva_MDLfile::Render(rt::Boolean USE_inFileTexture) {
  // Every kind other than 1 takes the MD2 path, including 0, the state before a load.
  if (FileKind_ == 1)
    Render_MDL(ActorSlot_, Model_);
  else
    Render_MD2(USE_inFileTexture);
}

void cKorva_MDLfile::SetSpeed(float Speed) { Model_.Speed = Speed; }

void cKorva_MDLfile::SetAnimation(int16_t AnimationIndex) {
  if (FileKind_ != 1) {
    SetMD2AnimRange(AnimationIndex);
    return;
  }
  // Frame restarts together with the sequence, so a position reached in the old sequence is not
  // carried into the new one.
  Model_.Frame = 1.0f;
  Model_.CurrentSequence = AnimationIndex;
}

void cKorva_MDLfile::SetMD2AnimRange(int16_t index) {
  if (index == -1) {
    MD2StartFrame_ = 0;
    MD2Frame_ = 0;
    // The subtraction is done in 64 bits so that the lowest 32-bit count cannot overflow. With 198
    // frames the range is 0 to 197.
    MD2EndFrame_ = static_cast<float>(int64_t{MD2Header_.num_frames} - 1);
    return;
  }
  // The lookup comes before the assignments, so an index that raises an error leaves the current
  // range and frame as they were.
  const MD2_Anim& a = MD2Anims_(index);
  MD2StartFrame_ = static_cast<float>(a.StartFrame);
  MD2Frame_ = MD2StartFrame_;
  MD2EndFrame_ = static_cast<float>(a.EndFrame);
}

void cKorva_MDLfile::SetAnimationName(const std::string& AnimationName) {
  if (FileKind_ == 1) {
    // The lowest matching index wins: "idle" picks "idle1" when that precedes "idle2".
    // SetAnimation then does the actual switch.
    for (int32_t i = Model_.Sequences.LBound(); i <= Model_.Sequences.UBound(); ++i)
      if (NameMatches(Model_.Sequences(i).label, AnimationName)) {
        SetAnimation(rt::CInt(i));
        return;
      }
    return;
  }
  // The spare last entry is no candidate.
  for (int32_t i = MD2Anims_.LBound(); i < MD2Anims_.UBound(); ++i)
    if (NameMatches(MD2Anims_(i).Name, AnimationName)) {
      SetAnimation(rt::CInt(i));
      return;
    }
}

rt::Variant cKorva_MDLfile::GetSequenceNumframes(const rt::Variant& Index) {
  const int32_t i = rt::CLng(Index);
  return rt::Variant(Model_.Sequences(i).numframes);
}

rt::Array<std::string> cKorva_MDLfile::GetSequenceNameArray(const rt::Variant&) {
  const int32_t n = Model_.Header.numseq;
  rt::Array<std::string> names(0, n - 1);
  for (int32_t i = 0; i < n; ++i) names(i) = Model_.Sequences(i).label;
  return names;
}

rt::Boolean cKorva_MDLfile::Load_MD2mainTexture(const std::string& TextureFileName) {
  MD2Texture_ = Engine().CreateTextureEX(TextureFileName, 256, 256);
  // Set only once the texture call has returned, so an error raised there leaves the flag
  // unchanged.
  MD2TextureLoaded_ = rt::True;
  return rt::False;
}

void cKorva_MDLfile::SetModelLoaded(rt::Boolean flag) { Model_.ModelLoaded = flag; }

void cKorva_MDLfile::InitSkeletonIfLoaded() {
  // Path is set before the file is read, so a filled path shows that a load was begun, not that it
  // succeeded.
  if (!Model_.Path.empty()) InitSkeleton(ActorSlot_);
}

D3DVECTOR cKorva_MDLfile::MakeVector(const rt::Variant& a, const rt::Variant& b, const rt::Variant& c) {
  return D3DVECTOR{rt::CSng(a), rt::CSng(b), rt::CSng(c)};
}

float cKorva_MDLfile::GetCurrentFrame() const { return FileKind_ == 1 ? Model_.Frame : MD2Frame_; }

int16_t cKorva_MDLfile::FindBodyPartIndex(const rt::Variant& name) const {
  // Whole names are compared, ignoring case, unlike the substring search of SetAnimationName:
  // "head" finds "HEAD" but not "HEADS". The result is -1 when nothing matches.
  const std::string wanted = rt::UCase(name.ToString());
  for (int32_t i = Model_.BodyParts.LBound(); i <= Model_.BodyParts.UBound(); ++i)
    if (rt::UCase(Model_.BodyParts(i).name) == wanted) return rt::CInt(i);
  return -1;
}

int16_t cKorva_MDLfile::FindModelIndex(int16_t bodyPart, const rt::Variant& name) const {
  const std::string wanted = rt::UCase(name.ToString());
  const auto& models = Model_.BodyParts(bodyPart).Models;
  for (int32_t i = models.LBound(); i <= models.UBound(); ++i)
    if (rt::UCase(models(i).name) == wanted) return rt::CInt(i);
  return -1;
}

void cKorva_MDLfile::SetBodyPartModel(int16_t bodyPart, int16_t model) {
  // MD2 models and part numbers above the last one are ignored quietly.
  if (FileKind_ != 1 || bodyPart > Model_.BodyParts.UBound()) return;
  Model_.BodyParts(bodyPart).SelectedModel = model;
  // The skeleton setup done at load runs again, now with the new selection in place.
  InitSkeletonIfLoaded();
}

MDL_ModelSummary cKorva_MDLfile::BuildNameLists() const {
  MDL_ModelSummary s;
  if (FileKind_ == 1) {
    s.Kind = 1;
    const int32_t n = Model_.Header.numseq;
    s.SequenceCount = rt::CInt(n);
    // Bounds 0 to n leave one spare entry and keep the array valid for n = 0. With 3 sequences,
    // entries 0 to 2 are filled and entry 3 stays blank, so readers should go by SequenceCount.
    // The body part and model lists follow the same pattern.
    s.Sequences.ReDim(0, n);
    for (int32_t i = 0; i < n; ++i) {
      const MDL_SeqDesc& q = Model_.Sequences(i);
      s.Sequences(i) = MDL_SequenceSummary{rt::CInt(q.numframes), q.fps, rt::Trim(q.label)};
    }
    const int32_t parts = Model_.Header.numbodyparts;
    s.BodyPartCount = rt::CInt(parts);
    s.BodyParts.ReDim(0, parts);
    for (int32_t b = 0; b < parts; ++b) {
      const MDL_BodyPart& part = Model_.BodyParts(b);
      MDL_BodyPartSummary& out = s.BodyParts(b);
      out.Name = rt::Trim(part.name);
      out.ModelCount = rt::CInt(part.nummodels);
      out.Models.ReDim(0, part.nummodels);
      for (int32_t m = 0; m < part.nummodels; ++m) out.Models(m).Name = rt::Trim(part.Models(m).name);
    }
    s.ControllerCount = rt::CInt(Model_.Header.numbonecontrollers);
    // The bounds are asked for only when the array has been dimensioned. One controller with a
    // channel above 3 is enough to report a mouth.
    if (Model_.Controllers.IsDimensioned())
      for (int32_t c = Model_.Controllers.LBound(); c <= Model_.Controllers.UBound(); ++c)
        if (Model_.Controllers(c).index > 3) s.HasMouth = rt::True;
    return s;
  }
  // The upper bound serves as the count because the array starts at 0 and its last entry is the
  // spare: bounds 0 to 3 mean 3 animations.
  const int32_t n = MD2Anims_.UBound();  // the entries before the spare
  s.SequenceCount = rt::CInt(n);
  s.Sequences.ReDim(0, n);
  for (int32_t i = 0; i < n; ++i) {
    const MD2_Anim& a = MD2Anims_(i);
    s.Sequences(i).Name = a.Name;
    s.Sequences(i).FrameCount = rt::CInt(double(a.EndFrame) - a.StartFrame);
  }
  return s;
}

}  // namespace korva
