file(REMOVE_RECURSE
  "CMakeFiles/bench_mdl_load_irrlicht.dir/peers/mdl_load_irrlicht.cpp.o"
  "CMakeFiles/bench_mdl_load_irrlicht.dir/peers/mdl_load_irrlicht.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bench_mdl_load_irrlicht.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
