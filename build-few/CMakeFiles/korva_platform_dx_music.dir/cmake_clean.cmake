file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicLoader.cpp.o"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicLoader.cpp.o.d"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicPerformance.cpp.o"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicPerformance.cpp.o.d"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicSegment.cpp.o"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicSegment.cpp.o.d"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/MusicSynth.cpp.o"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/MusicSynth.cpp.o.d"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/SmfReader.cpp.o"
  "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/SmfReader.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_dx_music.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
