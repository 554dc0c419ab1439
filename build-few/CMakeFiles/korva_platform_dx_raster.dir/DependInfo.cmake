
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/dx/raster/DrawState.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/DrawState.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/DrawState.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Pool.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Pool.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Pool.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Queue.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Queue.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Queue.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Rasterizer.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Rasterizer.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Rasterizer.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Setup.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Setup.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Setup.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Shade.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Shade.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Shade.cpp.o.d"
  "/work/wt/tri/src/platform/dx/raster/Vertex.cpp" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Vertex.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_raster.dir/src/platform/dx/raster/Vertex.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
