
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/tri/src/platform/win/Backend.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Backend.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Backend.cpp.o.d"
  "/work/wt/tri/src/platform/win/BmpDecoder.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/BmpDecoder.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/BmpDecoder.cpp.o.d"
  "/work/wt/tri/src/platform/win/Clipboard.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Clipboard.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Clipboard.cpp.o.d"
  "/work/wt/tri/src/platform/win/DecodedImage.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/DecodedImage.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/DecodedImage.cpp.o.d"
  "/work/wt/tri/src/platform/win/Desktop.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Desktop.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Desktop.cpp.o.d"
  "/work/wt/tri/src/platform/win/Gdi.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Gdi.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Gdi.cpp.o.d"
  "/work/wt/tri/src/platform/win/GifDecoder.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/GifDecoder.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/GifDecoder.cpp.o.d"
  "/work/wt/tri/src/platform/win/Input.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Input.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Input.cpp.o.d"
  "/work/wt/tri/src/platform/win/JpegDecoder.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/JpegDecoder.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/JpegDecoder.cpp.o.d"
  "/work/wt/tri/src/platform/win/Picture.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/Picture.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/Picture.cpp.o.d"
  "/work/wt/tri/src/platform/win/PngWriter.cpp" "CMakeFiles/korva_platform_win.dir/src/platform/win/PngWriter.cpp.o" "gcc" "CMakeFiles/korva_platform_win.dir/src/platform/win/PngWriter.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
