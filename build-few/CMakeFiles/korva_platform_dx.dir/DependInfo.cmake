
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/dx/BitmapFont.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/BitmapFont.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/BitmapFont.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DeviceCall.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DeviceCall.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DeviceCall.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DeviceDefaults.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DeviceDefaults.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DeviceDefaults.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Direct3D7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3D7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3D7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Direct3DDevice7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DDevice7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DDevice7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Direct3DEnumDevices.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DEnumDevices.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DEnumDevices.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Direct3DEnumPixelFormats.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DEnumPixelFormats.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Direct3DEnumPixelFormats.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectDraw7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDraw7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDraw7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectDrawEnum.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawEnum.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawEnum.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectDrawEnumModes.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawEnumModes.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawEnumModes.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectDrawSurface7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawSurface7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectDrawSurface7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectInput7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectInput7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectInput7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectInputDevice7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectInputDevice7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectInputDevice7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectSound3DListener.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectSound3DListener.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectSound3DListener.cpp.o.d"
  "/work/wt/tri/src/platform/dx/DirectX7.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectX7.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/DirectX7.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Machine.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Machine.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Machine.cpp.o.d"
  "/work/wt/tri/src/platform/dx/Platform.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Platform.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/Platform.cpp.o.d"
  "/work/wt/tri/src/platform/dx/SdlFormPresenter.cpp" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/SdlFormPresenter.cpp.o" "gcc" "CMakeFiles/korva_platform_dx.dir/src/platform/dx/SdlFormPresenter.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
