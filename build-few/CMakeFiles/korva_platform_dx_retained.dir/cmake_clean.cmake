file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRM3.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRM3.cpp.o.d"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMFrame3.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMFrame3.cpp.o.d"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMesh.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMesh.cpp.o.d"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMeshBuilder3.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/Direct3DRMMeshBuilder3.cpp.o.d"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XFileReader.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XFileReader.cpp.o.d"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XScene.cpp.o"
  "CMakeFiles/korva_platform_dx_retained.dir/src/platform/dx/retained/XScene.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_dx_retained.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
