file(REMOVE_RECURSE
  "CMakeFiles/korva_sound.dir/src/sound/cKorva_Sound_midi.cpp.o"
  "CMakeFiles/korva_sound.dir/src/sound/cKorva_Sound_midi.cpp.o.d"
  "CMakeFiles/korva_sound.dir/src/sound/cKorva_Sound_wav.cpp.o"
  "CMakeFiles/korva_sound.dir/src/sound/cKorva_Sound_wav.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_sound.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
