// Skeletal animation: the frame clock, bone controllers, run-length decoding of the key values
// from the sequence group's image, Euler angles to quaternions with spherical interpolation, and
// one matrix per bone concatenated with its parent's. The pose procedures run in skip mode; every
// read of the animation data stays inside the group image it belongs to, and a frame beyond the
// runs of a component is decoded at the sequence's last frame.
#include <algorithm>
#include <cmath>

#include "models/cKorva_MDLfile.hpp"
#include "platform/runtime/Numeric.hpp"

namespace korva {

namespace {

// Turns the current sequence and a fractional frame into one matrix per bone of an actor.
// BuildBoneMatrices drives a pose: it refreshes the controller adjustments, lets
// SelectSequenceAnim load the offset records of the current sequence, decodes a position and a
// rotation per bone, then builds the matrices from bone 0 upwards. The steps pass data through
// Model_ (CurrentSequence, CurrentSeqGroup, AnimDataOffset, AnimRecords, Adjustments), so their
// order matters. InitSkeleton must have sized the actor's bones beforehand, and
// AdvanceSequenceFrame moves the clock separately.
float& Component(D3DVECTOR& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

// The run of a component's stream that holds frame k (counted from p); reads stay inside the
// image, and a stream of empty runs cannot hold the walk longer than the frames it must cover.
struct Run {
  int64_t p = 0;
  int32_t valid = 0, total = 0, k = 0;
  // Values count from 1: a run starts with two header bytes, valid and total, so n = 0 would
  // address the header itself. With n = valid + 2 the read passes the next run's header and lands
  // on its first value.
  int16_t Value(const FileView& image, int32_t n) const { return image.I16(p + 2 * int64_t{n}); }
};

// Each run covers total frames but stores only valid 16-bit values; the frames after those repeat
// the last one. For frame 7 and a first run with valid 3 and total 5, k becomes 2 and p moves 8
// bytes, past the header and three values. The frame must not be negative, which DecodeFrame
// ensures.
Run FindRun(const FileView& image, int64_t p, int32_t frame) {
  Run r{p, image.U8(p), image.U8(p + 1), frame};
  for (int32_t steps = 0; r.total <= r.k; ++steps) {
    if (steps > frame) rt::Raise(rt::errSubscript);
    r.k -= r.total;
    r.p += 2 * (int64_t{r.valid} + 1);
    r.valid = image.U8(r.p);
    r.total = image.U8(r.p + 1);
  }
  return r;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Quaternions
// ----------------------------------------------------------------------------------------------

void cKorva_MDLfile::AngleQuaternion(const D3DVECTOR& angles, Quaternion& quaternion) {
  // Angles are in radians, and each is halved because a quaternion holds the sine and cosine of
  // half the rotation. A turn of pi/2 about z alone gives z = s = 0.7071 and x = y = 0.
  const float hz = rt::StoreSingle(angles.z * 0.5), hy = rt::StoreSingle(angles.y * 0.5),
              hx = rt::StoreSingle(angles.x * 0.5);
  const float sy = static_cast<float>(std::sin(double(hz))), cy = static_cast<float>(std::cos(double(hz)));
  const float sp = static_cast<float>(std::sin(double(hy))), cp = static_cast<float>(std::cos(double(hy)));
  const float sr = static_cast<float>(std::sin(double(hx))), cr = static_cast<float>(std::cos(double(hx)));
  const double SR = sr, CR = cr, SP = sp, CP = cp, SY = sy, CY = cy;
  Quaternion q;
  q.v.x = rt::StoreSingle(SR * CP * CY - CR * SP * SY);
  q.v.y = rt::StoreSingle(SR * CP * SY + CR * SP * CY);
  q.v.z = rt::StoreSingle(CR * CP * SY - SR * SP * CY);
  q.s = rt::StoreSingle(SR * SP * SY + CR * CP * CY);
  quaternion = q;
}

// Blends from q1 at S = 0 to q2 at S = 1 along the arc between them. The result goes to Q; the
// returned Variant is always empty.
rt::Variant cKorva_MDLfile::QuaternionSlerp(const Quaternion& q1, const Quaternion& q2, float S, Quaternion& Q) {
  double p[4], q[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = QuatPart(q1, i);
    q[i] = QuatPart(q2, i);
  }
  double a = 0, b = 0;
  for (int i = 0; i < 4; ++i) {
    a += (p[i] - q[i]) * (p[i] - q[i]);
    b += (p[i] + q[i]) * (p[i] + q[i]);
  }
  // q and -q describe the same rotation. b - a equals four times the dot product, so a > b means
  // the two lie more than 90 degrees apart, and negating q makes the blend take the shorter way
  // round.
  if (a > b)
    for (double& x : q) x = -x;
  const float c = rt::StoreSingle(p[1] * q[1] + p[0] * q[0] + p[2] * q[2] + p[3] * q[3]);
  double wp, wq;
  Quaternion out;
  if (1.0 + c > 1e-8) {
    // For nearly equal rotations sigma would approach zero and the divisions would break down, so
    // plain linear weights replace the sines.
    if (1.0 - c > 1e-8) {
      // This is the arc cosine of c written with the arc tangent: atan(-c / sqrt(1 - c * c)) plus
      // pi/2. For c = 0.5 it gives -0.5236 + 1.5708 = 1.0472, or 60 degrees.
      const float omega = rt::StoreSingle(std::atan(-c / rt::Sqr(1.0 - double(c) * c)) + 2.0 * std::atan(1.0));
      const float sigma = static_cast<float>(std::sin(double(omega)));
      wp = rt::Div(std::sin((1.0 - S) * omega), sigma);
      wq = rt::Div(std::sin(double(S) * omega), sigma);
    } else {
      wp = 1.0 - S;
      wq = S;
    }
    for (int i = 0; i < 4; ++i) SetQuatPart(out, i, rt::StoreSingle(wq * q[i] + wp * p[i]));
  } else {
    const double r[4] = {-p[1], p[0], -p[3], p[2]};
    wp = std::sin((1.0 - S) * 0.5 * 3.141592653);
    wq = std::sin(double(S) * 0.5 * 3.141592653);
    for (int i = 0; i < 4; ++i) SetQuatPart(out, i, rt::StoreSingle(wq * r[i] + wp * p[i]));
  }
  Q = out;
  return rt::Variant();
}

// Expects a unit quaternion, since nothing is normalized here. The layout suits row vectors, as
// VTransformPoint uses them: a quarter turn about z gives m12 = 1 and m21 = -1. Only the 3x3 part
// is written; BuildBoneMatrices fills the fourth row.
void cKorva_MDLfile::QuaternionMatrix(const Quaternion& quaternion, D3DMATRIX& Matrix) {
  const double w = quaternion.s, x = quaternion.v.x, y = quaternion.v.y, z = quaternion.v.z;
  Matrix.m11 = rt::StoreSingle(1 - 2 * y * y - 2 * z * z);
  Matrix.m12 = rt::StoreSingle(2 * x * y + 2 * w * z);
  Matrix.m13 = rt::StoreSingle(2 * x * z - 2 * w * y);
  Matrix.m21 = rt::StoreSingle(2 * x * y - 2 * w * z);
  Matrix.m22 = rt::StoreSingle(1 - 2 * x * x - 2 * z * z);
  Matrix.m23 = rt::StoreSingle(2 * w * x + 2 * y * z);
  Matrix.m31 = rt::StoreSingle(2 * w * y + 2 * x * z);
  Matrix.m32 = rt::StoreSingle(2 * y * z - 2 * w * x);
  Matrix.m33 = rt::StoreSingle(1 - 2 * x * x - 2 * y * y);
}

// ----------------------------------------------------------------------------------------------
// Controllers
// ----------------------------------------------------------------------------------------------

void cKorva_MDLfile::MDL_MouthControllerAssign(float PercentVal) {
  if (FileKind_ != 1) return;
  for (int32_t j = 0; j <= Model_.ControllerValues.UBound(); ++j)
    if (Model_.Controllers(j).index > 3) MDL_AssignController(rt::CInt(j), rt::StoreSingle(PercentVal / 100.0 * 64));
}

int16_t cKorva_MDLfile::MDL_GetNumPartController() { return rt::CInt(double(Model_.Controllers.UBound()) + 1); }

// An index above the upper bound is ignored. The value is stored raw; limits and units are applied
// later, in ControllerAdjust.
void cKorva_MDLfile::MDL_AssignController(int16_t Index, float VALUE) {
  if (FileKind_ == 1 && Index <= Model_.ControllerValues.UBound()) Model_.ControllerValues(Index) = VALUE;
}

// Converts the raw controller values into the offsets that BonePositionAt and BoneRotationAt add
// to a bone's components. Each controller runs in its own Try, so one that fails does not stop the
// rest.
void cKorva_MDLfile::ControllerAdjust() {
  MDL_ModelData& m = Model_;
  if (!m.Controllers.IsDimensioned()) return;
  for (int32_t c = m.Controllers.LBound(); c <= m.Controllers.UBound(); ++c)
    rt::Try([&] {
      const MDL_BoneController& k = m.Controllers(c);
      const double v = m.ControllerValues(c);
      double x;
      if (k.index > 3) {
        // Only the upper end is limited here, so a value above 64 gives exactly k.end.
        x = std::min(v / 64, 1.0);
        x = (1 - x) * k.start + x * k.end;
      } else if ((k.type & 0x8000) == 0) {
        // A bounded controller maps 0 to 255 linearly onto start to end and stops at both ends.
        // With start -30 and end 30, a value of 51 gives x = 0.2 and then -18.
        x = std::clamp(v / 255, 0.0, 1.0);
        x = (1 - x) * k.start + x * k.end;
      } else {
        // With bit 0x8000 set, 256 steps make a full turn and nothing is clamped: a value of 64
        // adds 90 degrees to start.
        x = v * (360.0 / 256.0) + k.start;
      }
      const float value = rt::StoreSingle(x);
      // Bits 8, 16 and 32 mark rotations, which are scaled for use as angles; bits 1, 2 and 4 mark
      // translations, stored unscaled. If a type carries bits of both groups, the second
      // assignment wins.
      if (k.type & (8 | 16 | 32)) m.Adjustments(c) = rt::StoreSingle(double(value) * kRotationFactor);
      if (k.type & (1 | 2 | 4)) m.Adjustments(c) = value;
    });
}

// ----------------------------------------------------------------------------------------------
// Frame clock and sequence choice
// ----------------------------------------------------------------------------------------------

void cKorva_MDLfile::AdvanceSequenceFrame(float elapsed) {
  MDL_ModelData& m = Model_;
  rt::Try([&] {
    const MDL_SeqDesc& s = m.Sequences(m.CurrentSequence);
    const float step = rt::StoreSingle(double(elapsed) * s.fps / 1000.0 * m.Speed);
    m.Frame = rt::StoreSingle(double(m.Frame) + step);
    const double last = double(s.numframes) - 1;
    // The cycle is numframes - 1 long, because the last frame has no successor to blend with. With
    // 10 frames, 9.4 wraps to 0.4, while exactly 9 stays.
    if (m.Frame > last) m.Frame = rt::StoreSingle(m.Frame - last);
  });
}

// Must run before any bone is decoded, as it sets the group, the base offset and the per-bone
// records that decoding reads. CurrentSequence is assigned before the lookup, so it keeps the new
// number even when the sequence or its group is not found.
void cKorva_MDLfile::SelectSequenceAnim(const rt::Variant& index) {
  MDL_ModelData& m = Model_;
  bool found = false;
  rt::Try([&] {
    m.CurrentSequence = rt::CInt(index.ToDouble());
    const MDL_SeqDesc& s = m.Sequences(m.CurrentSequence);
    m.CurrentSeqGroup = rt::CInt(s.seqgroup);
    // The sum is formed in 64 bits, so two large values from the file cannot wrap before the range
    // check.
    const int64_t offset = int64_t{s.animindex} + m.SeqGroups(m.CurrentSeqGroup).data;
    if (!rt::FitsIn<int32_t>(double(offset))) rt::Raise(rt::errOverflow);
    m.AnimDataOffset = static_cast<int32_t>(offset);
    found = true;
  });
  const int32_t bones = m.Header.numbones;
  rt::Try([&] { m.AnimRecords.ReDim(0, bones - 1); });
  if (!found) return;
  // Nothing is copied from an image too short for the records (a group file that was missing).
  rt::Try([&] {
    const FileView image = CurrentGroupImage();
    // The whole table is checked before the loop, so a short image leaves no partly copied set of
    // records.
    image.Require(m.AnimDataOffset, bones, MDL_AnimOffsets::kSize);
    for (int32_t b = 0; b < bones; ++b)
      m.AnimRecords(b) = ParseAnimOffsets(image, m.AnimDataOffset + int64_t{b} * MDL_AnimOffsets::kSize);
  });
}

FileView cKorva_MDLfile::CurrentGroupImage() const {
  const std::vector<uint8_t>& image = Model_.GroupImages(Model_.CurrentSeqGroup);
  return FileView(image);
}

// Limits the frame to the sequence so that FindRun is not sent past the last run, and reports
// through lastFrame whether a following run may be read. With numframes 10, frame 12 becomes 9 and
// lastFrame is true. A failed lookup or a numframes below 1 counts as a single frame.
int32_t cKorva_MDLfile::DecodeFrame(int32_t frame, bool& lastFrame) const {
  int32_t last = 0;
  rt::Try([&] { last = std::max(Model_.Sequences(Model_.CurrentSequence).numframes, 1) - 1; });
  const int32_t f = std::clamp(frame, 0, last);
  lastFrame = f == last;
  return f;
}

// ----------------------------------------------------------------------------------------------
// Bone pose
// ----------------------------------------------------------------------------------------------

void cKorva_MDLfile::BonePositionAt(int32_t frame, float t, D3DVECTOR& pos, int32_t bone) {
  const MDL_AnimOffsets rec = Model_.AnimRecords(bone);
  rt::Try([&] {
    const MDL_Bone& b = Model_.Bones(bone);
    bool last = false;
    const int32_t f = DecodeFrame(frame, last);
    double d[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
      // The base value is set before decoding, so an axis whose stream cannot be read still has
      // it. An offset of 0 means the axis is not animated, and d stays 0.
      Component(pos, j) = b.value[j];
      if (rec.offset[j] == 0) continue;
      const FileView image = CurrentGroupImage();
      // Stream offsets count from the bone's own 12-byte record, not from the start of the table:
      // bone 2 with offset 40 starts at AnimDataOffset + 64.
      const Run r = FindRun(image, int64_t{Model_.AnimDataOffset} + 12 * int64_t{bone} + rec.offset[j], f);
      const int32_t k = r.k;
      // With valid 3 and total 5, k = 0 and 1 blend two stored values, k = 2 takes the third as it
      // is, k = 3 repeats it, and k = 4 blends it towards the next run.
      if (r.valid > k + 1) {
        d[j] = r.Value(image, k + 1) * (1.0 - t) + r.Value(image, k + 2) * double(t);
      } else if (r.valid == k + 1) {
        d[j] = r.Value(image, k + 1);
      } else if (r.total == k + 1) {
        // The last frame of a run moves towards the next run's first value; past the last run
        // (the sequence's last frame) there is none, and the run's last value holds.
        const double next = last ? r.Value(image, r.valid) : r.Value(image, r.valid + 2);
        d[j] = r.Value(image, r.valid) * (1.0 - t) + next * t;
      } else {
        d[j] = r.Value(image, r.valid);
      }
    }
    D3DVECTOR out = pos;
    for (int j = 0; j < 3; ++j) {
      const float scaled = rt::StoreSingle(d[j] * b.scale[j]);
      Component(out, j) = rt::StoreSingle(double(Component(pos, j)) + scaled);
    }
    pos = out;
    for (int j = 0; j < 3; ++j)
      if (b.controller[j] != -1) Component(pos, j) = rt::StoreSingle(Component(pos, j) + double(Model_.Adjustments(b.controller[j])));
  });
}

// Decodes two sets of angles, a1 for this frame and a2 for the one after, and blends them as
// quaternions by t. Unlike positions, the angles themselves are not interpolated.
void cKorva_MDLfile::BoneRotationAt(int32_t frame, float t, Quaternion& q, int32_t bone) {
  rt::Try([&] {
    const MDL_AnimOffsets rec = Model_.AnimRecords(bone);
    const MDL_Bone& b = Model_.Bones(bone);
    bool last = false;
    const int32_t f = DecodeFrame(frame, last);
    D3DVECTOR a1, a2;
    for (int j = 3; j < 6; ++j) {
      const int c = j - 3;
      if (rec.offset[j] == 0) {
        // Without a stream both frames get the base angle, so this axis adds no motion between
        // them.
        Component(a1, c) = Component(a2, c) = b.value[j];
        continue;
      }
      const FileView image = CurrentGroupImage();
      const Run r = FindRun(image, int64_t{Model_.AnimDataOffset} + 12 * int64_t{bone} + rec.offset[j], f);
      const int32_t k = r.k;
      // The next run's first value; past the last run the current run's last value.
      auto next = [&] { return last ? r.Value(image, r.valid) : r.Value(image, r.valid + 2); };
      double v1, v2;
      // v1 is the key at k and v2 the key one frame later. With valid 3 and total 5, k = 2 and k =
      // 3 give v1 = v2, the third value; at k = 4, v2 comes from the next run.
      if (r.valid > k) {
        v1 = r.Value(image, k + 1);
        if (r.valid > k + 1)
          v2 = r.Value(image, k + 2);
        else
          v2 = r.total > k + 1 ? v1 : next();
      } else {
        v1 = r.Value(image, r.valid);
        v2 = r.total > k + 1 ? v1 : next();
      }
      Component(a1, c) = rt::StoreSingle(double(b.scale[j]) * v1 + b.value[j]);
      Component(a2, c) = rt::StoreSingle(double(b.scale[j]) * v2 + b.value[j]);
    }
    for (int j = 3; j < 6; ++j)
      if (b.controller[j] != -1) {
        // The same adjustment goes to both frames; adding it to only one would make the
        // controller's turn fade in or out with t.
        const double adj = Model_.Adjustments(b.controller[j]);
        Component(a1, j - 3) = rt::StoreSingle(Component(a1, j - 3) + adj);
        Component(a2, j - 3) = rt::StoreSingle(Component(a2, j - 3) + adj);
      }
    if (VEqual3(a1, a2) == 1) {
      AngleQuaternion(a1, q);
    } else {
      Quaternion q1, q2;
      AngleQuaternion(a1, q1);
      AngleQuaternion(a2, q2);
      QuaternionSlerp(q1, q2, t, q);
    }
  });
}

// Leaves each bone's matrix in the actor, relative to the model rather than to the parent bone.
// Without an actor in the slot or a sized bone array, no matrix is written.
void cKorva_MDLfile::BuildBoneMatrices(int16_t slot, float frame) {
  MDL_ModelData& m = Model_;
  MeshRecord* actor = nullptr;
  if (!rt::Try([&] { actor = &Actor(slot); })) return;
  const int32_t count = actor->BoneCount;
  std::vector<D3DVECTOR> positions(static_cast<size_t>(std::max(count, 0)) + 1);
  std::vector<Quaternion> rotations(positions.size());
  int16_t f = 0;
  // Frame 7.25 splits into f = 7 and t = 0.25.
  rt::Try([&] { f = rt::CInt(std::floor(double(frame))); });
  float t = 0;
  rt::Try([&] { t = rt::StoreSingle(double(frame) - f); });
  if (m.Header.numbonecontrollers > 0) ControllerAdjust();
  SelectSequenceAnim(rt::Variant(m.CurrentSequence));
  for (int32_t b = 0; b < count; ++b) {
    rt::Try([&] { BonePositionAt(f, t, positions[b], b); });
    rt::Try([&] { BoneRotationAt(f, t, rotations[b], b); });
  }
  if (!actor->Bones.IsDimensioned()) return;
  dx::DirectX7* root = nullptr;
  rt::Try([&] { root = &Root(); });
  // Ascending order matters: a parent must have a lower index than its children, so that its
  // matrix is already concatenated when they use it.
  for (int32_t b = 0; b < count && b <= actor->Bones.UBound(); ++b) {
    MDL_BoneInstance& bone = actor->Bones(b);
    rt::Try([&] { QuaternionMatrix(rotations[b], bone.Matrix); });
    bone.Matrix.m41 = positions[b].x;
    bone.Matrix.m42 = positions[b].y;
    bone.Matrix.m43 = positions[b].z;
    bone.Matrix.m44 = 1;
    // A parent outside the skeleton skips the concatenation.
    const int32_t parent = bone.Parent;
    if (parent != -1 && parent >= 0 && parent < count && root) {
      // The copy is needed because bone.Matrix is both a factor and the destination. The bone's
      // own transform comes first and the parent's second, as row vectors require.
      const D3DMATRIX own = bone.Matrix;
      root->MatrixMultiply(bone.Matrix, own, actor->Bones(parent).Matrix);
    }
  }
}

// Sizes the actor's bone array and copies names, parents and rest pose from the loaded model.
// Until this has run for a slot, BuildBoneMatrices has no matrices to fill. An invalid slot raises
// to the caller, since no Try surrounds the lookup.
void cKorva_MDLfile::InitSkeleton(int16_t slot) {
  MeshRecord& actor = Actor(slot);
  const MDL_ModelData& m = Model_;
  if (!m.Bones.IsDimensioned()) return;
  actor.BoneCount = rt::CInt(m.Bones.UBound());
  actor.Bones.ReDim(0, actor.BoneCount);
  for (int32_t b = 0; b < actor.BoneCount; ++b) {
    const MDL_Bone& src = m.Bones(b);
    MDL_BoneInstance& dst = actor.Bones(b);
    dst.Name = src.name;
    // A parent beyond 16 bits names no bone of the skeleton: the bone stands as a root.
    dst.Parent = rt::FitsIn<int16_t>(src.parent) ? static_cast<int16_t>(src.parent) : int16_t{-1};
    // The first three values are the position and the last three the angles, the same base values
    // that decoding starts from.
    dst.RestPosition = D3DVECTOR{src.value[0], src.value[1], src.value[2]};
    dst.RestAngles = D3DVECTOR{src.value[3], src.value[4], src.value[5]};
  }
}

}  // namespace korva
