file(REMOVE_RECURSE
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Backend.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Backend.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/BmpDecoder.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/BmpDecoder.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Clipboard.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Clipboard.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/DecodedImage.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/DecodedImage.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Desktop.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Desktop.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Gdi.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Gdi.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/GifDecoder.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/GifDecoder.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Input.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Input.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/JpegDecoder.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/JpegDecoder.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Picture.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/Picture.cpp.o.d"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/PngWriter.cpp.o"
  "CMakeFiles/korva_platform_win.dir/src/platform/win/PngWriter.cpp.o.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korva_platform_win.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
