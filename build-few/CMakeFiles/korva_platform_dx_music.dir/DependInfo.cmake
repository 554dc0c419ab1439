
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/dx/music/DirectMusicLoader.cpp" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicLoader.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicLoader.cpp.o.d"
  "/work/wt/tri/src/platform/dx/music/DirectMusicPerformance.cpp" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicPerformance.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicPerformance.cpp.o.d"
  "/work/wt/tri/src/platform/dx/music/DirectMusicSegment.cpp" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicSegment.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/DirectMusicSegment.cpp.o.d"
  "/work/wt/tri/src/platform/dx/music/MusicSynth.cpp" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/MusicSynth.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/MusicSynth.cpp.o.d"
  "/work/wt/tri/src/platform/dx/music/SmfReader.cpp" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/SmfReader.cpp.o" "gcc" "CMakeFiles/korva_platform_dx_music.dir/src/platform/dx/music/SmfReader.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
