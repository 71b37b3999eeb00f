# One static library per folder: every .cpp/.h directly in the folder.
# Usage (in the folder's CMakeLists.txt):
#   add_folder_library(platform_data DEPS Qt6::Core ... PRIVATE_DEPS ...)
function(add_folder_library target)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB cpps CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB others CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT cpps)
    # nothing to compile yet: an interface target keeps the links working
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${cpps} ${others})
  target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  # One precompiled header per library; the lighter one where no widgets are used.
  if("Qt6::Widgets" IN_LIST A_DEPS OR "Qt6::Widgets" IN_LIST A_PRIVATE_DEPS)
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
  endif()
endfunction()
