#pragma once
// The class descriptions, one function per class, in the component's class order.
#include "com/Records.hpp"

namespace korva::com {

void Describe_korva_DX7(ClassBuilder<korva_DX7>& b);






void Describe_cMATH(ClassBuilder<cMATH>& b);
void Describe_cCOLLISION(ClassBuilder<cCOLLISION>& b);
void Describe_ztimer(ClassBuilder<ztimer>& b);

}  // namespace korva::com
