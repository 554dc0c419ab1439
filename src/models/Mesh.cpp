// Slot claiming and release, the simple getters and setters of a mesh and its flags.
#include "models/Mesh.hpp"

#include "math/GLOB.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {
// Lists that hold only their spare element 0, all zero.
void EmptyLists(MeshRecord& r) {
  // An upper bound of 0 reads as no vertices, and AddVertex grows a list by one from there, so the
  // first vertex lands in element 1.
  r.LVerts.ReDim(0, 0);
  r.Verts.ReDim(0, 0);
  r.TLVerts.ReDim(0, 0);
  r.Groups.ReDim(0, 0);
  r.GroupCount = 0;
}
}  // namespace

Mesh::Mesh() {
  if (MDLmod::MeshTableGone()) rt::Raise(rt::errOutOfMemory);
  // 0 lies outside the searched range, so it can mark that no free slot was found.
  int16_t slot = 0;
  for (int16_t i = MDLmod::MeshSlotFirst; i <= MDLmod::MeshSlotLast; ++i) {
    if (!MDLmod::MeshTable(i).Claimed) {
      slot = i;
      break;
    }
  }
  if (slot == 0) rt::Raise(rt::errOutOfMemory);

  // A slot starts as if never used: nothing of a previous mesh shows through.
  MeshRecord& r = MDLmod::MeshTable(slot);
  r = MeshRecord{};
  r.Claimed = rt::True;
  r.InUse = rt::True;
  r.Visible = rt::True;
  EmptyLists(r);
  MeshIndex_ = slot;
  if (!MotionObject_) MotionObject_ = rt::New<Motion>();
  MotionObject_->AttachToMesh(rt::Variant(slot));
  r.AnimationKey = 1.0f;
  r.State.Dirty = rt::True;
  r.State.PrimitiveType = 4;
  r.State.VertexType = 1;
}

Mesh::~Mesh() {
  // A mesh outliving its thread's table (released from a static) has nothing left to free.
  if (MDLmod::MeshTableGone()) return;
  // An exception must not leave a destructor; after an rt::Error here the slot is still freed
  // below.
  try {
    ClearMesh();
  } catch (const rt::Error&) {
  }
  MeshRecord& r = MDLmod::MeshTable.vector()[static_cast<size_t>(MeshIndex_)];
  r.InUse = rt::False;
  r.Claimed = rt::False;
}

// The table is thread_local, so a Mesh has to be used on the thread that created it: elsewhere the
// same number names a slot of that thread's own table.
MeshRecord& Mesh::Record() const { return MDLmod::MeshTable(MeshIndex_); }

dx::DirectX7& Mesh::DX() const {
  if (!OwnDX7_) OwnDX7_ = rt::New<dx::DirectX7>();
  return *OwnDX7_;
}

int32_t Mesh::White() const { return DX().CreateColorRGBA(1, 1, 1, 1); }

void Mesh::EnableShadowing(rt::Boolean OnOff) { State().Shadowing = OnOff; }

float Mesh::GetCurrentAnimationKey() const { return Record().AnimationKey; }

std::string Mesh::GetMeshName() const { return State().Name; }

rt::Ref<Motion> Mesh::GetMotionObject() {
  if (!MotionObject_) MotionObject_ = rt::New<Motion>();
  return MotionObject_;
}

// Placement, name and flags stay. CurrentGroup_ stays too, but its group is gone, so call
// SetGroupPointer again before AddVertex can fill a group.
void Mesh::ClearMesh() { EmptyLists(Record()); }

D3DVECTOR Mesh::GetPosition() const { return State().Position; }

D3DVECTOR Mesh::GetRotation() const { return State().Rotation; }

int32_t Mesh::GetVertexCount() const { return Record().Verts.UBound(); }

void Mesh::ScaleMesh(float X, float Y, float z) {
  MeshState& s = State();
  s.Dirty = rt::True;
  s.Scale = D3DVECTOR{X, Y, z};
}

// The factors are stored even when alpha is False, so bit 2 of a later SetMeshFlags turns blending
// on with them.
void Mesh::SetAlphaBlending(rt::Boolean alpha, int32_t lSrcBlend, int32_t lDestBlend) {
  MeshState& s = State();
  s.SrcBlend = lSrcBlend == 0 ? 2 : lSrcBlend;
  s.DestBlend = lDestBlend == 0 ? 2 : lDestBlend;
  s.AlphaBlend = alpha;
}

void Mesh::SetMeshEnabled(rt::Boolean OnOff) { Record().InUse = OnOff; }

void Mesh::SetMeshName(const std::string& Name) { State().Name = Name; }

void Mesh::SetPosition(const rt::Variant& X, const rt::Variant& Y, const rt::Variant& z) {
  MeshState& s = State();
  s.Dirty = rt::True;
  s.Position = GLOB::MakeVec3V(X, Y, z);
}

void Mesh::SetPrimitiveType(int32_t DPT) { State().PrimitiveType = DPT; }

void Mesh::SetRotation(float X, float Y, float z) {
  MeshState& s = State();
  s.Dirty = rt::True;
  s.Rotation = D3DVECTOR{X, Y, z};
}

// The array must keep element 0 as a spare, with vertices from 1. LVerts is not touched, so lists
// that are to match need SetLVertexesArray as well.
void Mesh::SetVertexesArray(const rt::Array<D3DVERTEX>& Vertexes) { Record().Verts = Vertexes; }

void Mesh::SetLVertexesArray(const rt::Array<D3DLVERTEX>& LVertexes) { Record().LVerts = LVertexes; }

void Mesh::SetVertexType(int32_t VType) {
  MeshState& s = State();
  s.VertexType = rt::CInt(static_cast<double>(VType));
}

int16_t Mesh::GetMeshIndex() const { return MeshIndex_; }

// Bits 1 and 2 are assigned either way, so leaving one out clears its flag, while the vertex and
// primitive types change only when bit 8 or 16 is set. Bit 16 is handled last and wins over the
// types of bit 8: Flags 24 ends with blending on, vertex type 2 and primitive type 4.
void Mesh::SetMeshFlags(uint8_t Flags) {
  MeshState& s = State();
  s.AlphaBlend = rt::ToBoolean(Flags & 2);
  s.Flag1 = rt::ToBoolean(Flags & 1);
  if (Flags & 8) {
    s.AlphaBlend = rt::True;
    SetVertexType(3);
    SetPrimitiveType(5);
  }
  if (Flags & 16) {
    SetVertexType(2);
    SetPrimitiveType(4);
  }
}

}  // namespace korva
