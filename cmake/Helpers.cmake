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
  if(CLIENT_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CLIENT_UNITY_BATCH})
    # a batch includes its .cpp files, so the compiler takes each one for a
    # header and warns of its own file-local types
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # The libraries share two precompiled headers, the lighter one where no
  # widgets are used.
  _add_pch_hosts()
  if("Qt6::Widgets" IN_LIST A_DEPS OR "Qt6::Widgets" IN_LIST A_PRIVATE_DEPS)
    target_precompile_headers(${target} REUSE_FROM pch_widgets_host)
  else()
    target_precompile_headers(${target} REUSE_FROM pch_core_host)
  endif()
endfunction()

# Each shared precompiled header is built once, by a host that links the
# fewest Qt modules: a library may define more macros than its host, never
# fewer or other values, or the compiler refuses the header. Each one costs
# ~150 MB on disk and half a minute of compile, so one per library would
# cost a clean build ten times that.
function(_add_pch_hosts)
  if(TARGET pch_core_host)
    return()
  endif()
  add_library(pch_core_host OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
  target_link_libraries(pch_core_host PRIVATE Qt6::Core)
  target_precompile_headers(pch_core_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_core.h)
  add_library(pch_widgets_host OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
  target_link_libraries(pch_widgets_host PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  target_precompile_headers(pch_widgets_host PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
endfunction()

# Start-up: the dynamic loader looks every symbol up in the program's
# libraries in the order they were linked, and most are Qt's, the C and C++
# runtimes' and the crypto library's (thousands of its own, for the local
# databases). The static folder libraries put those last, behind a dozen
# libraries the sign-in never uses, so each lookup first missed in all of
# them. Naming them first on the link line puts them first in that search.
function(link_hot_libraries_first target)
  target_link_options(${target} BEFORE PRIVATE
    "LINKER:--push-state,--no-as-needed"
    "$<TARGET_LINKER_FILE:Qt6::Widgets>" "$<TARGET_LINKER_FILE:Qt6::Gui>" "$<TARGET_LINKER_FILE:Qt6::Core>"
    -l:libstdc++.so.6 -l:libc.so.6 -l:libm.so.6 "${OPENSSL_CRYPTO_LIBRARY}" "LINKER:--pop-state")
endfunction()
