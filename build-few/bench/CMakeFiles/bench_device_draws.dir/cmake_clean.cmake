file(REMOVE_RECURSE
  "CMakeFiles/bench_device_draws.dir/device_draws.cpp.o"
  "CMakeFiles/bench_device_draws.dir/device_draws.cpp.o.d"
  "bench_device_draws"
  "bench_device_draws.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_device_draws.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
