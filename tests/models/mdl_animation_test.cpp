// Skeletal animation: quaternions, controllers, the frame clock, run-length key decoding and the
// bone matrices. Expected values come from the rules (rotation matrices composed here, keys
// chosen by hand), not from the class.
#include <cmath>

#include "models/mdl_support.hpp"

namespace korva::mdltest {
namespace {

using AnimationTest = ModelFixture;
constexpr double kPi = 3.14159265358979323846;

Quaternion Q(float s, float x, float y, float z) { return Quaternion{s, {x, y, z}}; }

void ExpectQuat(const Quaternion& a, const Quaternion& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.s, b.s, tol) << what;
  EXPECT_NEAR(a.v.x, b.v.x, tol) << what;
  EXPECT_NEAR(a.v.y, b.v.y, tol) << what;
  EXPECT_NEAR(a.v.z, b.v.z, tol) << what;
}

// 3 x 3 rotation of column vectors.
using M3 = std::array<std::array<double, 3>, 3>;
M3 Mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
M3 Rot(int axis, double a) {
  const double c = std::cos(a), s = std::sin(a);
  if (axis == 0) return M3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
  if (axis == 1) return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
  return M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

TEST_F(AnimationTest, AngleQuaternionTurnsAboutXThenYThenZ) {
  const D3DVECTOR angles[] = {{0, 0, 0}, {0.3f, 0, 0}, {0, -1.1f, 0}, {0, 0, 2.0f}, {0.4f, 0.7f, -1.3f}, {3, -2, 1}};
  for (const D3DVECTOR& a : angles) {
    Quaternion q;
    model->AngleQuaternion(a, q);
    EXPECT_NEAR(q.s * q.s + q.v.x * q.v.x + q.v.y * q.v.y + q.v.z * q.v.z, 1.0, 1e-6);
    D3DMATRIX m;
    m.m14 = 7, m.m41 = 8, m.m44 = 9;
    model->QuaternionMatrix(q, m);
    // Column vectors: R = Rz Ry Rx; the row-vector matrix is its transpose.
    const M3 r = Mul(Rot(2, a.z), Mul(Rot(1, a.y), Rot(0, a.x)));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.at(i, j), r[j][i], 1e-5) << a.x << " " << a.y << " " << a.z;
    // Only the 3 x 3 block is written.
    EXPECT_EQ(m.m14, 7.0f);
    EXPECT_EQ(m.m41, 8.0f);
    EXPECT_EQ(m.m44, 9.0f);
  }
}

TEST_F(AnimationTest, QuaternionMatrixOfTheZeroQuaternionIsTheIdentityBlock) {
  D3DMATRIX m;
  m.m24 = 3;
  model->QuaternionMatrix(Q(0, 0, 0, 0), m);
  EXPECT_EQ(m.m11, 1.0f);
  EXPECT_EQ(m.m22, 1.0f);
  EXPECT_EQ(m.m33, 1.0f);
  EXPECT_EQ(m.m12, 0.0f);
  EXPECT_EQ(m.m24, 3.0f);
  EXPECT_EQ(m.m44, 0.0f);
}

TEST_F(AnimationTest, QuaternionSlerp) {
  Quaternion id, z90;
  model->AngleQuaternion({0, 0, 0}, id);
  model->AngleQuaternion({0, 0, static_cast<float>(kPi / 2)}, z90);
  Quaternion z45;
  model->AngleQuaternion({0, 0, static_cast<float>(kPi / 4)}, z45);
  const Quaternion minusZ90 = Q(-z90.s, -z90.v.x, -z90.v.y, -z90.v.z);
  struct Case {
    const char* name;
    Quaternion q1, q2;
    float S;
    Quaternion expected;
  } cases[] = {
      {"S = 0 gives q1", id, z90, 0, id},
      {"S = 1 gives q2", id, z90, 1, z90},
      {"halfway is the half turn", id, z90, 0.5f, z45},
      {"q2 on the far side is flipped", id, minusZ90, 0.5f, z45},
      {"q2 = -q1 gives q1 for every S", z90, minusZ90, 0.3f, z90},
      {"equal quaternions take the linear weights", z45, z45, 0.7f, z45},
  };
  for (const Case& c : cases) {
    const Quaternion a = c.q1, b = c.q2;
    Quaternion out;
    const rt::Variant r = model->QuaternionSlerp(a, b, c.S, out);
    EXPECT_TRUE(r.IsEmpty()) << c.name;
    ExpectQuat(out, c.expected, 2e-6f, c.name);
    ExpectQuat(a, c.q1, 0, c.name);  // the inputs stay as they were
    ExpectQuat(b, c.q2, 0, c.name);
  }
  // The output may be one of the inputs.
  Quaternion q = id;
  model->QuaternionSlerp(q, z90, 0.5f, q);
  ExpectQuat(q, z45, 2e-6f, "aliased output");
  // Opposite quaternions far from unit length that skip the flip take the perpendicular rule.
  Quaternion out;
  model->QuaternionSlerp(Q(2, 0, 0, 0), Q(-2, 0, 0, 0), 0, out);
  ExpectQuat(out, Q(2, 0, 0, 0), 1e-6f, "flip");
}

// ---------------------------------------------------------------------------------------------
// Controllers
// ---------------------------------------------------------------------------------------------

TEST_F(AnimationTest, ControllerAdjustmentsFollowTheirRules) {
  struct Case {
    const char* name;
    int32_t type, index;
    float start, end, value;
    float expected;
  } cases[] = {
      {"initial 128 goes 128/255 of the way", 1, 0, 10, 20, 128, static_cast<float>(10 + 10 * 128.0 / 255)},
      {"above 255 stops at end", 2, 1, 10, 20, 300, 20},
      {"below 0 stops at start", 4, 2, 10, 20, -5, 10},
      {"wrap-around rule in degrees", 0x8001, 0, 10, 20, 256, 370},
      {"mouth at 64 reaches end", 1, 4, -1, 3, 64, 3},
      {"mouth above 64 stops at end", 1, 5, -1, 3, 200, 3},
      {"mouth has no lower limit", 1, 4, 0, 8, -64, -8},
      {"rotation controllers have no effect", 8, 0, 10, 20, 128, 0},
      {"translation wins over rotation", 8 | 2, 0, 0, 255, 51, 51},
  };
  MdlBuilder desc;
  for (const Case& c : cases) desc.controllers.push_back({0, c.type, c.start, c.end, 0, c.index});
  desc.controllers.push_back({0, 0, 5, 6, 0, 0});  // no bits: left as it was
  desc.Write(Path("ctl.mdl"));
  model->Load_MDL(Path("ctl.mdl"), nullptr);
  MDL_ModelData& m = model->Model();
  for (int16_t i = 0; i < static_cast<int16_t>(std::size(cases)); ++i) model->MDL_AssignController(i, cases[i].value);
  m.Adjustments(static_cast<int32_t>(std::size(cases))) = 42;
  model->ControllerAdjust();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FLOAT_EQ(m.Adjustments(static_cast<int32_t>(i)), cases[i].expected) << cases[i].name;
  EXPECT_EQ(m.Adjustments(static_cast<int32_t>(std::size(cases))), 42.0f);
}

TEST_F(AnimationTest, ControllerMembers) {
  MdlBuilder desc;
  desc.controllers = {{0, 1, 0, 1, 0, 0}, {0, 1, 0, 10, 0, 4}, {0, 1, 0, 1, 0, 2}, {0, 1, -2, 2, 0, 6}};
  desc.Write(Path("ctl.mdl"));
  model->Load_MDL(Path("ctl.mdl"), nullptr);
  const MDL_ModelData& m = model->Model();
  EXPECT_EQ(model->MDL_GetNumPartController(), 4);
  // 100 percent is 64 on every mouth channel (index above 3), the others keep theirs.
  model->MDL_MouthControllerAssign(100);
  EXPECT_EQ(m.ControllerValues(0), 128.0f);
  EXPECT_EQ(m.ControllerValues(1), 64.0f);
  EXPECT_EQ(m.ControllerValues(3), 64.0f);
  model->MDL_MouthControllerAssign(50);
  EXPECT_EQ(m.ControllerValues(1), 32.0f);
  // By list position, not channel; above the list is ignored, below it fails.
  model->MDL_AssignController(2, 7.5f);
  EXPECT_EQ(m.ControllerValues(2), 7.5f);
  model->MDL_AssignController(4, 1);
  EXPECT_EQ(ErrorOf([&] { model->MDL_AssignController(-1, 1); }), 9);

  // An MDL model without controllers fails; an MD2 model or an empty object does nothing.
  MdlBuilder none;
  none.Write(Path("none.mdl"));
  auto bare = rt::New<cKorva_MDLfile>();
  bare->Load_MDL(Path("none.mdl"), nullptr);
  EXPECT_EQ(ErrorOf([&] { bare->MDL_AssignController(0, 1); }), 9);
  EXPECT_EQ(ErrorOf([&] { bare->MDL_MouthControllerAssign(10); }), 9);
  EXPECT_EQ(ErrorOf([&] { bare->MDL_GetNumPartController(); }), 9);
  auto empty = rt::New<cKorva_MDLfile>();
  EXPECT_EQ(ErrorOf([&] { empty->MDL_AssignController(0, 1); }), 0);
  EXPECT_EQ(ErrorOf([&] { empty->MDL_MouthControllerAssign(10); }), 0);
}

// ---------------------------------------------------------------------------------------------
// Frame clock
// ---------------------------------------------------------------------------------------------

TEST_F(AnimationTest, FrameAdvancesByElapsedTimeFramesPerSecondAndSpeed) {
  struct Case {
    const char* name;
    int32_t numframes;
    float fps, speed, frame, elapsed, expected;
  } cases[] = {
      {"100 ms at 10 fps is one frame", 10, 10, 1, 1, 100, 2},
      {"speed scales the step", 10, 10, 2.5f, 1, 100, 3.5f},
      {"speed 0 stands still", 10, 30, 0, 4, 100, 4},
      {"past the last frame wraps once", 5, 10, 1, 3.5f, 200, 1.5f},
      {"a long step stays beyond after the one wrap", 5, 10, 1, 3, 1000, 9},
      {"a one-frame sequence never wraps", 1, 10, 1, 3, 100, 4},
      {"a negative elapsed time goes back", 10, 10, 1, 3, -100, 2},
  };
  for (const Case& c : cases) {
    MdlBuilder desc;
    desc.sequences = {{"a", c.fps, c.numframes}};
    desc.Write(Path("f.mdl"));
    model = rt::New<cKorva_MDLfile>();
    model->Load_MDL(Path("f.mdl"), nullptr);
    model->SetSpeed(c.speed);
    model->Model().CurrentSequence = 0;
    model->Model().Frame = c.frame;
    model->AdvanceSequenceFrame(c.elapsed);
    EXPECT_FLOAT_EQ(model->Model().Frame, c.expected) << c.name;
  }
  // A current sequence outside the table leaves the frame alone.
  model->Model().CurrentSequence = 9;
  model->Model().Frame = 2;
  model->AdvanceSequenceFrame(100);
  EXPECT_EQ(model->Model().Frame, 2.0f);
}

// ---------------------------------------------------------------------------------------------
// Key decoding
// ---------------------------------------------------------------------------------------------

class KeyDecodingTest : public AnimationTest {
 protected:
  // One bone (rest position (1, 2, 3), position scale 2, angle scale 0.01) whose x position and
  // z angle carry the runs: frames 0-3 keyed 10, 20 (then 20 repeated), frames 4-5 keyed 30, 40,
  // frame 6 keyed 50.
  void Load(int32_t numframes = 7) {
    MdlBuilder desc;
    desc.bones[0].value = {1, 2, 3, 0, 0, 0.5f};
    desc.bones[0].scale = {2, 2, 2, 0.01f, 0.01f, 0.01f};
    const Stream runs{{4, {10, 20}}, {2, {30, 40}}, {1, {50}}};
    std::array<Stream, 6> bone;
    bone[0] = runs;
    bone[5] = runs;
    desc.sequences = {{"keys", 10, numframes, 0, AnimBlock({bone})}};
    desc.Write(Path("keys.mdl"));
    model->Load_MDL(Path("keys.mdl"), nullptr);
    model->SelectSequenceAnim(0);
  }
  float PositionX(int32_t frame, float t) {
    D3DVECTOR p;
    model->BonePositionAt(frame, t, p, 0);
    EXPECT_EQ(p.y, 2.0f);  // not animated: the rest value, without its scale
    EXPECT_EQ(p.z, 3.0f);
    return p.x;
  }
  Quaternion Rotation(int32_t frame, float t) {
    Quaternion q;
    model->BoneRotationAt(frame, t, q, 0);
    return q;
  }
  Quaternion Expected(double key1, double key2, float t) {
    Quaternion a, b, out;
    model->AngleQuaternion({0, 0, static_cast<float>(0.01 * key1 + 0.5)}, a);
    if (key1 == key2) return a;
    model->AngleQuaternion({0, 0, static_cast<float>(0.01 * key2 + 0.5)}, b);
    model->QuaternionSlerp(a, b, t, out);
    return out;
  }
};

TEST_F(KeyDecodingTest, PositionKeysFollowTheRuns) {
  Load();
  const float t = 0.25f;
  struct Case {
    int32_t frame;
    double d;
    const char* name;
  } cases[] = {
      {0, 10 * 0.75 + 20 * 0.25, "between two keys"},
      {1, 20, "the last key of a run with repeats does not interpolate"},
      {2, 20, "inside the repeats"},
      {3, 20 * 0.75 + 30 * 0.25, "the last frame of a run with repeats moves towards the next run"},
      {4, 30 * 0.75 + 40 * 0.25, "second run"},
      {5, 40, "the last frame of a run without repeats does not move"},
      {6, 50, "last frame of the sequence"},
      {9, 50, "beyond the sequence: decoded at its last frame"},
      {-3, 10 * 0.75 + 20 * 0.25, "before the sequence: decoded at its first frame"},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PositionX(c.frame, t), static_cast<float>(1 + 2 * c.d)) << c.name;
  // A fraction of 0 gives exactly the key.
  EXPECT_EQ(PositionX(0, 0), 21.0f);
}

TEST_F(KeyDecodingTest, RotationKeysFollowTheRuns) {
  Load();
  const float t = 0.25f;
  struct Case {
    int32_t frame;
    double key1, key2;
    const char* name;
  } cases[] = {
      {0, 10, 20, "between two keys"},
      {1, 20, 20, "last key with repeats after it"},
      {2, 20, 20, "inside the repeats: AngleQuaternion alone"},
      {3, 20, 30, "last frame of a run with repeats"},
      {5, 40, 50, "the last frame of a run without repeats moves towards the next run"},
      {6, 50, 50, "the sequence's last frame holds its value"},
      {20, 50, 50, "beyond the runs"},
  };
  for (const Case& c : cases) ExpectQuat(Rotation(c.frame, t), Expected(c.key1, c.key2, t), 1e-6f, c.name);
  ExpectQuat(Rotation(0, 0), Expected(10, 10, 0), 1e-7f, "fraction 0");
}

TEST_F(KeyDecodingTest, AOneFrameSequenceReadsNothingPastItsRuns) {
  MdlBuilder desc;
  std::array<Stream, 6> bone;
  bone[0] = {{1, {7}}};
  bone[3] = {{1, {7}}};
  desc.bones[0].scale = {1, 1, 1, 0.1f, 0.1f, 0.1f};
  desc.sequences = {{"one", 10, 1, 0, AnimBlock({bone})}};
  desc.Write(Path("one.mdl"));
  model->Load_MDL(Path("one.mdl"), nullptr);
  model->SelectSequenceAnim(0);
  // The frame of a one-frame sequence keeps growing; decoding stays on its only frame.
  for (int32_t frame : {0, 1, 5}) {
    D3DVECTOR p;
    model->BonePositionAt(frame, 0.5f, p, 0);
    EXPECT_FLOAT_EQ(p.x, 7.0f) << frame;
    Quaternion q, e;
    model->BoneRotationAt(frame, 0.5f, q, 0);
    model->AngleQuaternion({0.7f, 0, 0}, e);
    ExpectQuat(q, e, 1e-6f, "frame " + std::to_string(frame));
  }
}

TEST_F(KeyDecodingTest, StreamsOutsideTheGroupImageEndQuietly) {
  Load();
  // Point the x position stream far outside the image.
  MDL_ModelData& m = model->Model();
  m.AnimRecords(0).offset[0] = 0xFFFF;
  m.AnimDataOffset = static_cast<int32_t>(m.GroupImages(0).size());
  D3DVECTOR p{9, 9, 9};
  model->BonePositionAt(2, 0, p, 0);
  // The first component got its rest value before the read failed; the others were not reached.
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 9.0f);
  Quaternion q = Q(5, 5, 5, 5);
  m.AnimRecords(0).offset[5] = 0xFFFF;
  model->BoneRotationAt(2, 0, q, 0);
  ExpectQuat(q, Q(5, 5, 5, 5), 0, "rotation left as it was");
  // A bone outside the records fails in the copy, which the pose skips.
  EXPECT_EQ(ErrorOf([&] { model->BonePositionAt(0, 0, p, 3); }), 9);
}

TEST_F(KeyDecodingTest, EmptyRunsCannotHoldTheWalk) {
  MdlBuilder desc;
  std::array<Stream, 6> bone;
  Stream empties(3000, mdltest::Run{0, {}});
  bone[0] = empties;
  desc.sequences = {{"zero", 10, 100, 0, AnimBlock({bone})}};
  desc.Write(Path("zero.mdl"));
  model->Load_MDL(Path("zero.mdl"), nullptr);
  model->SelectSequenceAnim(0);
  D3DVECTOR p;
  model->BonePositionAt(50, 0, p, 0);
  EXPECT_EQ(p.x, 0.0f);  // rest value
}

// ---------------------------------------------------------------------------------------------
// Sequence choice and bone matrices
// ---------------------------------------------------------------------------------------------

TEST_F(AnimationTest, SequenceSelectionCopiesTheRecordsOfItsGroup) {
  MdlBuilder desc;
  desc.bones.resize(2);
  std::array<Stream, 6> b0, b1;
  b0[1] = {{1, {3}}};
  b1[2] = {{1, {4}}};
  const std::vector<uint8_t> block = AnimBlock({b0, b1});
  desc.groups.resize(2);
  desc.groups[1].data = 8;  // the group's data is added to animindex
  desc.sequences = {{"here", 10, 1, 0, block}, {"there", 10, 1, 1, {}, 0}, {"missing", 10, 1, 1, {}, 0}};
  desc.Write(Path("g.mdl"));
  Bytes group;
  group.Grow(8);
  for (size_t i = 0; i < block.size(); ++i) group.U8(8 + static_cast<int64_t>(i), block[i]);
  group.Write(Path("g01.mdl"));
  model->Load_MDL(Path("g.mdl"), nullptr);
  MDL_ModelData& m = model->Model();

  model->SelectSequenceAnim(1);
  EXPECT_EQ(m.CurrentSequence, 1);
  EXPECT_EQ(m.CurrentSeqGroup, 1);
  EXPECT_EQ(m.AnimDataOffset, 8);
  ASSERT_EQ(m.AnimRecords.UBound(), 1);
  EXPECT_NE(m.AnimRecords(0).offset[1], 0);
  EXPECT_NE(m.AnimRecords(1).offset[2], 0);
  D3DVECTOR p;
  model->BonePositionAt(0, 0, p, 1);
  EXPECT_EQ(p.z, 4.0f);

  // A sequence outside the table, or a group image too short: zero records, rest pose.
  for (int16_t s : {int16_t{7}, int16_t{-1}}) {
    model->SelectSequenceAnim(s);
    EXPECT_EQ(m.AnimRecords(0).offset[1], 0) << s;
  }
  std::filesystem::remove(Path("g01.mdl"));
  auto other = rt::New<cKorva_MDLfile>();
  other->Load_MDL(Path("g.mdl"), nullptr);
  other->SelectSequenceAnim(2);
  EXPECT_EQ(other->Model().AnimRecords(1).offset[2], 0);
}

TEST_F(AnimationTest, BoneMatricesConcatenateWithTheParentsPose) {
  MdlBuilder desc;
  desc.bones.resize(4);
  desc.bones[0].value = {10, 0, 0, 0, 0, static_cast<float>(kPi / 2)};  // root: moved and turned
  desc.bones[1].parent = 0;
  desc.bones[1].value = {0, 5, 0, 0, 0, 0};
  desc.bones[2].parent = 3;  // listed before its parent
  desc.bones[2].value = {1, 0, 0, 0, 0, 0};
  desc.bones[3].value = {0, 0, 7, 0, 0, 0};
  desc.Write(Path("b.mdl"));
  model->Load_MDL(Path("b.mdl"), nullptr);
  model->SetAnimation(0);
  model->BuildBoneMatrices(model->ActorSlot(), 0);
  MeshRecord& actor = model->Actor(model->ActorSlot());
  auto at = [&](int32_t bone, D3DVECTOR p) { return cKorva_MDLfile::VTransformPoint(actor.Bones(bone).Matrix, p); };
  D3DVECTOR c = at(1, {0, 0, 0});
  // The child's offset (0, 5, 0) turned a quarter about z by its parent, then moved by it.
  EXPECT_NEAR(c.x, 5, 1e-5);
  EXPECT_NEAR(c.y, 0, 1e-5);
  // A point one unit along the child's x turns with the parent too.
  c = at(1, {1, 0, 0});
  EXPECT_NEAR(c.x, 5, 1e-5);
  EXPECT_NEAR(c.y, 1, 1e-5);
  // Bone 2 met its parent's matrix of the previous pose: zero on the first pose.
  EXPECT_EQ(actor.Bones(2).Matrix.m41, 0.0f);
  model->BuildBoneMatrices(model->ActorSlot(), 0);
  c = at(2, {0, 0, 0});
  EXPECT_NEAR(c.x, 1, 1e-6);
  EXPECT_NEAR(c.z, 7, 1e-6);
  // The spare instance takes no part.
  EXPECT_EQ(actor.Bones(4).Matrix.m44, 0.0f);
}

TEST_F(AnimationTest, ParentsOutsideTheSkeletonLeaveTheBoneAsARoot) {
  MdlBuilder desc;
  desc.bones.resize(3);
  desc.bones[0].value = {100, 0, 0, 0, 0, 0};
  desc.bones[1].parent = 2;  // the spare index
  desc.bones[1].value = {1, 2, 3, 0, 0, 0};
  desc.bones[2].parent = 70000;
  desc.bones[2].value = {4, 5, 6, 0, 0, 0};
  Bytes b = desc.Build();
  b.Write(Path("p.mdl"));
  model->Load_MDL(Path("p.mdl"), nullptr);
  MeshRecord& actor = model->Actor(model->ActorSlot());
  EXPECT_EQ(actor.Bones(2).Parent, -1);
  model->SetAnimation(0);
  model->BuildBoneMatrices(model->ActorSlot(), 0);
  model->BuildBoneMatrices(model->ActorSlot(), 0);
  EXPECT_EQ(actor.Bones(2).Matrix.m41, 4.0f);
  // Bone 1's parent 2 is a bone of the skeleton (itself a root).
  EXPECT_EQ(actor.Bones(1).Matrix.m41, 5.0f);
}

TEST_F(AnimationTest, YodanPosesStayInsideTheBoxesTheModelCompilerStored) {
  const std::string file = IrrMedia("yodan.mdl");
  KORVA_REQUIRE_FILE(file);
  model->Load_MDL(file, nullptr);
  const MDL_ModelData& m = model->Model();
  MeshRecord& actor = model->Actor(model->ActorSlot());
  const MDL_SubModelData& d = m.BodyParts(0).ModelData(0);
  for (int16_t seq : {0, 1, 3, 10, 40}) {
    const MDL_SeqDesc& s = m.Sequences(seq);
    model->SetAnimation(seq);
    D3DVECTOR lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (float frame = 0; frame < s.numframes - 1; frame += 0.5f) {
      model->BuildBoneMatrices(model->ActorSlot(), frame);
      for (int32_t v = 0; v < m.BodyParts(0).Models(0).numverts; ++v) {
        const D3DVECTOR p = cKorva_MDLfile::VTransformPoint(actor.Bones(d.VertexBone(v)).Matrix, d.Vertices(v));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    }
    // Inside the sequence's box on every side (two units of slack): no limb leaves the body.
    SCOPED_TRACE(s.label.c_str());
    EXPECT_GE(lo.x, s.bbmin.x - 2);
    EXPECT_GE(lo.y, s.bbmin.y - 2);
    EXPECT_GE(lo.z, s.bbmin.z - 2);
    EXPECT_LE(hi.x, s.bbmax.x + 2);
    EXPECT_LE(hi.y, s.bbmax.y + 2);
    EXPECT_LE(hi.z, s.bbmax.z + 2);
    // And filling it: a sequence without blends reaches its box on every side (the box of a
    // blended sequence also holds the blends that are not drawn).
    if (s.numblends == 1) {
      EXPECT_NEAR(lo.x, s.bbmin.x, 2.0);
      EXPECT_NEAR(lo.y, s.bbmin.y, 2.0);
      EXPECT_NEAR(lo.z, s.bbmin.z, 2.0);
      EXPECT_NEAR(hi.x, s.bbmax.x, 2.0);
      EXPECT_NEAR(hi.y, s.bbmax.y, 2.0);
      EXPECT_NEAR(hi.z, s.bbmax.z, 2.0);
    }
  }
}

}  // namespace
}  // namespace korva::mdltest
