file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/AudioDevice.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/AudioDevice.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSound.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSound.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSoundBuffer.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/DirectSoundBuffer.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/MixKernels.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/MixKernels.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Mixer.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Mixer.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Spatial.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/Spatial.cpp.o.d"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/WavFile.cpp.o"
  "CMakeFiles/korva_platform_dx_sound.dir/src/platform/dx/sound/WavFile.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_dx_sound.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
