/*
 * Declares the functions that fill a ClassBuilder for each library class; the class table hands
 * each one to Make, which runs it on a fresh description. The calls inside a function fix its
 * slots, while the order of these declarations has no effect.
 */
#pragma once
// The class descriptions, one function per class, in the component's class order.
#include "com/Records.hpp"

namespace korva::com {

void Describe_korva_DX7(ClassBuilder<korva_DX7>& b);
void Describe_cKorva_Xfile(ClassBuilder<cKorva_Xfile>& b);
void Describe_cKorva_MDLfile(ClassBuilder<cKorva_MDLfile>& b);
void Describe_cKorva_3DSfile(ClassBuilder<cKorva_3DSfile>& b);
void Describe_cKorva_landScape(ClassBuilder<cKorva_landScape>& b);
void Describe_cKorva_Sphere(ClassBuilder<cKorva_Sphere>& b);
void Describe_cKorva_Particle(ClassBuilder<cKorva_Particle>& b);
void Describe_cKorva_AI(ClassBuilder<cKorva_AI>& b);
void Describe_cKorva_Sound(ClassBuilder<cKorva_Sound>& b);
void Describe_cMATH(ClassBuilder<cMATH>& b);
void Describe_cCOLLISION(ClassBuilder<cCOLLISION>& b);
void Describe_ztimer(ClassBuilder<ztimer>& b);

}  // namespace korva::com
