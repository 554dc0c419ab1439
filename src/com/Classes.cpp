// The component's class table, in the type library's class order.
#include "com/Classes.hpp"

namespace korva::com {

namespace {

// Builds one class's description: describe appends the members through a builder that holds a
// reference to d, then Index makes the lookup tables. create is set just for a
// default-constructible C; for another class it stays null.
template <class C>
ClassDesc Make(const char* name, void (*describe)(ClassBuilder<C>&)) {
  ClassDesc d;
  d.name = name;
  d.type = &typeid(C);
  if constexpr (std::is_default_constructible_v<C>) d.create = [] { return rt::Ref<rt::Object>(rt::New<C>()); };
  ClassBuilder<C> b{d};
  describe(b);
  // Has to follow describe, because the tables are made from the members present at this moment; a
  // member added later could not be found by id or name.
  d.Index();
  return d;
}

// The platform's 3D device as hosts reach it through D3D_DEV (not a class of the library).
void Describe_Direct3DDevice7(ClassBuilder<dx::Direct3DDevice7>& b) {
  using Cls = dx::Direct3DDevice7;
  KM(BeginScene);
  KM(EndScene);
}

}  // namespace

// The descriptions are function-local statics, built on the first call and kept until the program
// ends, so the pointers in the returned vector stay valid. The vector's order is the class order
// seen by callers.
const std::vector<const ClassDesc*>& Classes() {
  static const ClassDesc engine = Make<korva_DX7>("korva_DX7", Describe_korva_DX7);
  static const ClassDesc xfile = Make<cKorva_Xfile>("cKorva_Xfile", Describe_cKorva_Xfile);
  static const ClassDesc tds = Make<cKorva_3DSfile>("cKorva_3DSfile", Describe_cKorva_3DSfile);
  static const ClassDesc mdl = Make<cKorva_MDLfile>("cKorva_MDLfile", Describe_cKorva_MDLfile);
  static const ClassDesc land = Make<cKorva_landScape>("cKorva_landScape", Describe_cKorva_landScape);
  static const ClassDesc sphere = Make<cKorva_Sphere>("cKorva_Sphere", Describe_cKorva_Sphere);
  static const ClassDesc particle = Make<cKorva_Particle>("cKorva_Particle", Describe_cKorva_Particle);
  static const ClassDesc ai = Make<cKorva_AI>("cKorva_AI", Describe_cKorva_AI);
  static const ClassDesc sound = Make<cKorva_Sound>("cKorva_Sound", Describe_cKorva_Sound);
  static const ClassDesc math = Make<cMATH>("cMATH", Describe_cMATH);
  static const ClassDesc collision = Make<cCOLLISION>("cCOLLISION", Describe_cCOLLISION);
  static const ClassDesc timer = Make<ztimer>("ztimer", Describe_ztimer);
  static const ClassDesc device = [] {
    ClassDesc d = Make<dx::Direct3DDevice7>("Direct3DDevice7", Describe_Direct3DDevice7);
    // Clears the factory that Make sets for a default-constructible class, so the device has its
    // members described but cannot be created through the table.
    d.create = nullptr;
    return d;
  }();
  static const std::vector<const ClassDesc*> all{&engine, &xfile, &tds,  &mdl,       &land,  &sphere,
                                                 &particle, &ai,  &sound, &math, &collision, &timer, &device};
  return all;
}

}  // namespace korva::com
