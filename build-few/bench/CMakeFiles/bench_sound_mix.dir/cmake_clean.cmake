file(REMOVE_RECURSE
  "CMakeFiles/bench_sound_mix.dir/sound_mix.cpp.o"
  "CMakeFiles/bench_sound_mix.dir/sound_mix.cpp.o.d"
  "bench_sound_mix"
  "bench_sound_mix.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_sound_mix.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
