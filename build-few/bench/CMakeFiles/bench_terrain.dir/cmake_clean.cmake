file(REMOVE_RECURSE
  "CMakeFiles/bench_terrain.dir/terrain.cpp.o"
  "CMakeFiles/bench_terrain.dir/terrain.cpp.o.d"
  "bench_terrain"
  "bench_terrain.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_terrain.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
