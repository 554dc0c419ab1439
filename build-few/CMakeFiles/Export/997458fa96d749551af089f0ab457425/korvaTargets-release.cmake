#----------------------------------------------------------------
# Generated CMake target import file for configuration "Release".
#----------------------------------------------------------------

# Commands may need to know the format version.
set(CMAKE_IMPORT_FILE_VERSION 1)

# Import target "korva::korva" for configuration "Release"
set_property(TARGET korva::korva APPEND PROPERTY IMPORTED_CONFIGURATIONS RELEASE)
set_target_properties(korva::korva PROPERTIES
  IMPORTED_LOCATION_RELEASE "${_IMPORT_PREFIX}/lib/libkorva.so.1.3.0"
  IMPORTED_SONAME_RELEASE "libkorva.so.1"
  )

list(APPEND _cmake_import_check_targets korva::korva )
list(APPEND _cmake_import_check_files_for_korva::korva "${_IMPORT_PREFIX}/lib/libkorva.so.1.3.0" )

# Commands beyond this point should not need to know the version.
set(CMAKE_IMPORT_FILE_VERSION)
