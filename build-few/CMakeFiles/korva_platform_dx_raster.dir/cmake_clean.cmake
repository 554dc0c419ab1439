file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/DrawState.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/DrawState.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Pool.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Pool.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Queue.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Queue.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Rasterizer.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Rasterizer.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Setup.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Setup.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Shade.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Shade.cpp.o.d"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Vertex.cpp.o"
  "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Vertex.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_dx_raster.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
