file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_win_forms.dir/src/platform/win/forms/Forms.cpp.o"
  "CMakeFiles/korva_platform_win_forms.dir/src/platform/win/forms/Forms.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_win_forms.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
