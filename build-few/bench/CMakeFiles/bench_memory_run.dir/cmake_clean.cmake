file(REMOVE_RECURSE
  "CMakeFiles/bench_memory_run.dir/memory_run.cpp.o"
  "CMakeFiles/bench_memory_run.dir/memory_run.cpp.o.d"
  "bench_memory_run"
  "bench_memory_run.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_memory_run.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
