# Checks the shared library's dynamic symbol table: the public interface is exported, the
# internals are not. Variables: LIB (the library), NM.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${NM} -D --defined-only -C ${LIB} RESULT_VARIABLE rc OUTPUT_VARIABLE syms ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "${NM} failed: ${err}")
endif()
string(REPLACE "\n" ";" lines "${syms}")
# A symbol's own name, after its address, kind, and the return type of a template function.
set(head "^[0-9a-f]+ [A-Za-z] ((typeinfo|typeinfo name|vtable) for |[A-Za-z_:]+( const)?[*&]* )?")
set(exported
  "DllGetClassObject$" "SysAllocString$" "korva::korva_DX7::korva_DX7\\(\\)" "korva::cMATH::"
  "korva::cCOLLISION::" "korva::ztimer::" "korva::cKorva_MDLfile::" "korva::cKorva_landScape::"
  "korva::cKorva_Sound::" "korva::dx::Platform::Reset\\(\\)" "korva::dx::DirectX7::"
  "korva::dx::DirectDrawSurface7::Lock" "korva::rt::Error$" "korva::rt::Variant::"
  "korva::com::TypeLibraryIdl")
set(hidden
  "korva::dx::raster::" "korva::dx::TheMachine\\(\\)" "korva::win::TheGdiTable\\(\\)" "korva::com::EnumName"
  "korva::com::Thunker" "korva::com::Marshal"
  "korva::MDLmod::" "korva::dx::MusicSynth::" "korva::dx::xfile::" "korva::Mesh::" "korva::win::DecodeJpeg")
foreach(pattern IN LISTS exported)
  set(found ${lines})
  list(FILTER found INCLUDE REGEX "${head}${pattern}")
  if(NOT found)
    message(SEND_ERROR "not exported: ${pattern}")
  endif()
endforeach()
foreach(pattern IN LISTS hidden)
  set(found ${lines})
  list(FILTER found INCLUDE REGEX "${head}${pattern}")
  if(found)
    list(GET found 0 first)
    message(SEND_ERROR "exported but internal: ${pattern} (${first})")
  endif()
endforeach()
list(LENGTH lines count)
message(STATUS "${count} exported symbols")
