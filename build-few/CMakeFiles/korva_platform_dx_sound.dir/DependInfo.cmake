
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/dx/sound/AudioDevice.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/AudioDevice.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/AudioDevice.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/DirectSound.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSound.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSound.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/DirectSoundBuffer.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSoundBuffer.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSoundBuffer.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/MixKernels.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/MixKernels.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/MixKernels.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/Mixer.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Mixer.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Mixer.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/Spatial.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Spatial.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Spatial.cpp.o.d"
  "/work/wt/tri/src/platform/dx/sound/WavFile.cpp" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/WavFile.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/WavFile.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
