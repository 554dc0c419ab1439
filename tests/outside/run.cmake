# Builds and runs the consumer project one way:
#   MODE=subdir   the engine's source tree through add_subdirectory
#   MODE=package  the engine installed from BUILD into a prefix, through find_package
# Variables: MODE, KORVA_SRC, BUILD (the engine's build tree), WORK, FLAGS (compile flags the
# engine was built with, e.g. sanitisers), JOBS, CXX and CC (the engine's compilers).
file(REMOVE_RECURSE ${WORK})
set(consumer ${KORVA_SRC}/tests/outside/consumer)
set(flags "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" "-DCMAKE_SHARED_LINKER_FLAGS=${FLAGS}")
if(MODE STREQUAL "subdir")
  set(flags "")  # the engine is built afresh inside the consumer, with its own flags
  set(configure -DKORVA_SOURCE=${KORVA_SRC} -DCMAKE_BUILD_TYPE=Debug)
else()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
    RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "install failed: ${rc}")
  endif()
  set(configure -DCMAKE_PREFIX_PATH=${WORK}/prefix -DCMAKE_BUILD_TYPE=Debug)
endif()
# The engine's own compilers: a sanitised library needs the runtime of the compiler that built it.
list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${consumer} -B ${WORK}/build ${configure} ${flags}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "configure failed:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -j${JOBS}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "build failed:\n${out}")
endif()
execute_process(COMMAND ${WORK}/build/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "consumer: ok")
  message(FATAL_ERROR "consumer failed (${rc}):\n${out}")
endif()
if(MODE STREQUAL "package")
  # The pkg-config file names the installed headers and library.
  file(READ ${WORK}/prefix/lib/pkgconfig/korva.pc pc)
  if(NOT pc MATCHES "-lkorva" OR NOT EXISTS ${WORK}/prefix/include/korva/korva.hpp)
    message(FATAL_ERROR "installed package incomplete")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
