file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_win_sdl.dir/src/platform/win/sdl/SdlBackend.cpp.o"
  "CMakeFiles/korva_platform_win_sdl.dir/src/platform/win/sdl/SdlBackend.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_win_sdl.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
