file(REMOVE_RECURSE
  "CMakeFiles/bench_worker_idle.dir/worker_idle.cpp.o"
  "CMakeFiles/bench_worker_idle.dir/worker_idle.cpp.o.d"
  "bench_worker_idle"
  "bench_worker_idle.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_worker_idle.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
