file(REMOVE_RECURSE
  "CMakeFiles/bench_empty_frame.dir/empty_frame.cpp.o"
  "CMakeFiles/bench_empty_frame.dir/empty_frame.cpp.o.d"
  "bench_empty_frame"
  "bench_empty_frame.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_empty_frame.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
