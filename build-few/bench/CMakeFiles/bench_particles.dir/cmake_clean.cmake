file(REMOVE_RECURSE
  "CMakeFiles/bench_particles.dir/particles.cpp.o"
  "CMakeFiles/bench_particles.dir/particles.cpp.o.d"
  "bench_particles"
  "bench_particles.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_particles.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
