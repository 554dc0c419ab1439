file(REMOVE_RECURSE
  "CMakeFiles/bench_present_window.dir/present_window.cpp.o"
  "CMakeFiles/bench_present_window.dir/present_window.cpp.o.d"
  "bench_present_window"
  "bench_present_window.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_present_window.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
