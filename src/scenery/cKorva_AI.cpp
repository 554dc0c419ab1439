// The waypoint agent. Its constants are its own (pi as 3.14159, a full turn as 6.28318) and
// enter every result. Distances are rounded in double, not to 16 bits, so a world as wide as
// the far plane does not overflow; the angle wrap reduces a huge angle once and refuses one
// that is not a number, so it always ends.
#include "scenery/cKorva_AI.hpp"

#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Numeric.hpp"
#include "platform/runtime/Random.hpp"

namespace korva {

using dx::D3DVECTOR;
using rt::StoreSingle;

namespace {

constexpr double kPi = 3.14159;
// Exactly twice kPi, so taking one turn off an angle just above pi lands just above -pi.
constexpr double kTurn = 6.28318;
// Beyond this the wrap loop would take thousands of turns (and, past 2^27, never end).
constexpr double kWrapDirect = 1e5;

}  // namespace

void cKorva_AI::INIT_Ai(const D3DVECTOR& LocalPOS, const D3DVECTOR& vNext, float Acceleration, float Speed,
                        float Max_Speed, float Min_Speed, float BrakeSpeed, float Turn_Radius, float TurnRatio,
                        float BackAngle) {
  Nodes.ReDim(0, 1);
  // Nodes hold the world z in their y field, which is why AI_Steer passes node.y wherever a z is
  // expected.
  Nodes(0) = D3DVECTOR{vNext.x, vNext.z, 0};
  rt::Randomize();
  PosX = LocalPOS.x;
  PosZ = LocalPOS.z;
  Acceleration_ = Acceleration;
  Speed_ = Speed;
  Max_Speed_ = Max_Speed;
  Min_Speed_ = Min_Speed;
  BrakeSpeed_ = BrakeSpeed;
  TurnRatio_ = TurnRatio;
  BackAngle_ = BackAngle;
  Turn_Radius_ = rt::CInt(Turn_Radius);
  Heading = 0;
  TargetIndex = 0;
}

// Steering comes first, so the move already uses this step's heading and speed.
void cKorva_AI::Update_AI() {
  AI_Steer();
  AI_Move();
}

D3DVECTOR cKorva_AI::Get_location() const {
  return D3DVECTOR{StoreSingle(PosX + Turn_Radius_ * std::cos(double(Heading))), 0,
                   StoreSingle(PosZ - Turn_Radius_ * std::sin(double(Heading)))};
}

float cKorva_AI::GetAngle_DEG() const {
  // Uses the file's own pi, so a heading of 3.14159 is 180 degrees. AI_Steer turns after wrapping,
  // so the result can pass 180 by up to one turn step.
  const float deg = StoreSingle(Heading / (kPi / 180));
  return StoreSingle(rt::Round(deg, 4));
}

void cKorva_AI::AI_Add_Target(const D3DVECTOR& vTarget) {
  // After INIT_Ai the bounds are 0 to 1, so the first node added gets index 2.
  const int32_t last = Nodes.UBound() + 1;
  Nodes.ReDimPreserve(0, last);
  Nodes(last) = D3DVECTOR{vTarget.x, vTarget.z, 0};
}

D3DVECTOR cKorva_AI::GetNodePOS(const rt::Variant& Index) const { return Nodes(Index.ToLong()); }

float cKorva_AI::Dist2D(float x1, float z1, float x2, float z2) {
  const double dz = double(z1) - z2, dx = double(x1) - x2;
  return StoreSingle(std::sqrt(dz * dz + dx * dx));
}

// Heading 0 points to -z and positive angles lean towards +x. From (0, 0) to (10, -10) gives
// atan(1) = 0.785; to (10, 10) it gives atan(-1) + pi = 2.356. Results can exceed pi, so the
// caller wraps them.
float cKorva_AI::Angle_To(float x1, float z1, float x2, float z2) {
  const float dx = StoreSingle(double(x2) - x1), dz = StoreSingle(double(z1) - z2);
  if (dz > 0) return StoreSingle(std::atan(double(dx) / dz));
  if (dz < 0) return StoreSingle(std::atan(double(dx) / dz) + kPi);
  return 0;
}

void cKorva_AI::Angle_Wrap(float& a) {
  if (!std::isfinite(a)) rt::Raise(rt::errOverflow);
  // Leaves less than one turn with the sign kept, so the loop needs at most one correction.
  if (std::fabs(a) > kWrapDirect) a = StoreSingle(std::fmod(double(a), kTurn));
  // As a float, 3.14159 is slightly larger than the double. Comparing with the rounded bounds lets
  // an angle stored as exactly that value count as in range.
  const float lo = static_cast<float>(-kPi), hi = static_cast<float>(kPi);
  while (!(lo <= a && a <= hi)) {
    if (a > kPi) a = StoreSingle(a - kTurn);
    if (a < -kPi) a = StoreSingle(a + kTurn);
  }
}

// Estimates the turning circle as speed squared over the mean change of velocity per step, taken
// over ten turns ahead. Speed 1.5 and turn 0.05 give a change of 0.0742 and a radius of 2.25 /
// 0.0742, about 30.3.
void cKorva_AI::AI_TurnCircle(bool positive) {
  double h = Heading;
  for (int i = 0; i < 10; ++i) h = StoreSingle(positive ? h + TurnRatio_ : h - TurnRatio_);
  const float dx = StoreSingle((std::sin(h) * Speed_ - std::sin(double(Heading)) * Speed_) / 10);
  const float dz = StoreSingle((std::cos(h) * Speed_ - std::cos(double(Heading)) * Speed_) / 10);
  const float L = StoreSingle(std::sqrt(double(dx) * dx + double(dz) * dz));
  try {
    CircleRadius = StoreSingle(rt::Div(double(Speed_) * Speed_, L));
  } catch (const rt::Error&) {
    // With no radius the centre falls on the agent itself.
    CircleRadius = 0;
  }
  // The centre lies a quarter turn to the side being turned to: at heading 0 a positive turn puts
  // it at +x.
  const double g = positive ? Heading + kPi / 2 : Heading - kPi / 2;
  CircleX = StoreSingle(PosX + CircleRadius * std::sin(g));
  CircleZ = StoreSingle(PosZ - CircleRadius * std::cos(g));
}

void cKorva_AI::AI_Steer() {
  const D3DVECTOR& node = Nodes(TargetIndex);
  // The distance is rounded first, so with a radius of 5 a node counts as reached below 5.5.
  if (rt::RoundHalfEven(Dist2D(PosX, PosZ, node.x, node.y)) < Turn_Radius_ + 1) {
    TargetIndex = static_cast<int16_t>(TargetIndex + 1);
    if (TargetIndex > Nodes.UBound()) TargetIndex = 0;
  }
  // Read again, since the index may just have moved on.
  const D3DVECTOR& target = Nodes(TargetIndex);
  float a = Angle_To(PosX, PosZ, target.x, target.y);
  Angle_Wrap(Heading);
  Angle_Wrap(a);
  float diff = StoreSingle(double(a) - Heading);
  // Picks the shorter way round: heading 3.0 and target angle -3.0 differ by -6.0, which wraps to
  // 0.283, a small positive turn.
  Angle_Wrap(diff);
  const bool positive = diff > 0;
  // The turn is always a full TurnRatio_, even when the agent is already on course, so it swings
  // about the line to the node.
  Heading = StoreSingle(positive ? double(Heading) + TurnRatio_ : double(Heading) - TurnRatio_);
  AI_TurnCircle(positive);

  // A node inside the circle would be orbited without being reached; braking shrinks the circle.
  // The rear-angle test uses the difference from before this step's turn.
  const bool inside = rt::RoundHalfEven(Dist2D(CircleX, CircleZ, target.x, target.y)) < CircleRadius;
  if (!inside && std::fabs(diff) <= BackAngle_) {
    Speed_ = StoreSingle(double(Speed_) + Acceleration_);
    if (Speed_ > Max_Speed_) Speed_ = Max_Speed_;
  } else {
    Speed_ = StoreSingle(double(Speed_) - BrakeSpeed_);
    // The minimum may be negative, as the default is, so long braking can end in driving
    // backwards.
    if (Speed_ < Min_Speed_) Speed_ = Min_Speed_;
  }
}

void cKorva_AI::AI_Move() {
  PosX = StoreSingle(PosX + Speed_ * std::sin(double(Heading)));
  PosZ = StoreSingle(PosZ - Speed_ * std::cos(double(Heading)));
}

}  // namespace korva
