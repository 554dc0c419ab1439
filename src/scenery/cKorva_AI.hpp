#pragma once
// An agent that drives over the XZ plane along a closed list of waypoints: each Update_AI is
// one fixed step (pick the next node when near, turn by a fixed amount toward it, speed up
// or brake by a turning-circle and a rear-angle test, move). It draws nothing.
#include <cstdint>

#include "platform/dx/D3DTypes.hpp"
#include "platform/runtime/Array.hpp"
#include "platform/runtime/Object.hpp"
#include "platform/runtime/Variant.hpp"

#pragma GCC visibility push(default)
namespace korva {

/// A waypoint agent: steers in the x-z plane from node to node at its speed and turn radius.
class cKorva_AI : public rt::Object {
 public:
  cKorva_AI() = default;
  ~cKorva_AI() override = default;

  /// The route becomes vNext, then (0, 0), then the nodes added later.
  void INIT_Ai(const dx::D3DVECTOR& LocalPOS, const dx::D3DVECTOR& vNext, float Acceleration = 0.3f,
               float Speed = 1.5f, float Max_Speed = 8.0f, float Min_Speed = -4.0f, float BrakeSpeed = 0.03f,
               float Turn_Radius = 5.0f, float TurnRatio = 0.05f, float BackAngle = 2.0943933f);
  /// One step: steer towards the current node, then move.
  void Update_AI();
  /// Turn_Radius away from the agent, with cos on x and sin on z (not on its path).
  dx::D3DVECTOR Get_location() const;
  /// The heading in degrees.
  float GetAngle_DEG() const;
  /// Appends a node to the route.
  void AI_Add_Target(const dx::D3DVECTOR& vTarget);
  /// The node as stored: (x, z, 0).
  dx::D3DVECTOR GetNodePOS(const rt::Variant& Index) const;

  // --- read-only views (tools and tests) -----------------------------------------------------
  /// Current x.
  float PositionX() const { return PosX; }
  /// Current z.
  float PositionZ() const { return PosZ; }
  /// Current heading in radians.
  float HeadingValue() const { return Heading; }
  /// Current speed.
  float SpeedValue() const { return Speed_; }
  /// Index of the node steered to.
  int16_t Target() const { return TargetIndex; }
  /// The turn radius.
  int16_t TurnRadiusValue() const { return Turn_Radius_; }
  /// Centre x of the turning circle.
  float CircleXValue() const { return CircleX; }
  /// Centre z of the turning circle.
  float CircleZValue() const { return CircleZ; }
  /// Radius of the turning circle.
  float CircleRadiusValue() const { return CircleRadius; }

 private:
  static float Dist2D(float x1, float z1, float x2, float z2);
  static float Angle_To(float x1, float z1, float x2, float z2);
  static void Angle_Wrap(float& a);
  void AI_Steer();
  void AI_Move();
  void AI_TurnCircle(bool positive);

  float PosX = 0, PosZ = 0;
  float Heading = 0;
  float Speed_ = 0;
  float Max_Speed_ = 0, Min_Speed_ = 0;
  float TurnRatio_ = 0;
  float Acceleration_ = 0;
  float BrakeSpeed_ = 0;
  float BackAngle_ = 0;
  int16_t Turn_Radius_ = 0;
  int16_t TargetIndex = 0;
  rt::Array<dx::D3DVECTOR> Nodes;
  float CircleX = 0, CircleZ = 0, CircleRadius = 0;
};

}  // namespace korva
#pragma GCC visibility pop
