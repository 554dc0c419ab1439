file(REMOVE_RECURSE
  "CMakeFiles/bench_music_render.dir/music_render.cpp.o"
  "CMakeFiles/bench_music_render.dir/music_render.cpp.o.d"
  "bench_music_render"
  "bench_music_render.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_music_render.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
