# Every target with AUTOMOC runs moc through cmake/moc-lean.sh.in, which
# leaves the compiler's implicit include folders out of moc's search. moc
# reads the whole standard library behind each Qt header otherwise: about
# 0.5 s per file and a fifth of a clean build's CPU time.
option(CLIENT_LEAN_MOC "Run moc without the compiler's own include folders" ON)

function(_lean_moc_targets dir exe)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(automoc ${t} AUTOMOC)
    get_target_property(own ${t} AUTOMOC_EXECUTABLE)
    if(automoc AND NOT own)
      set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${exe})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _lean_moc_targets(${sub} ${exe})
  endforeach()
endfunction()

# Called once every target is declared.
function(client_use_lean_moc)
  if(NOT CLIENT_LEAN_MOC OR CMAKE_HOST_WIN32 OR NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(MOC_LEAN_REAL Qt6::moc IMPORTED_LOCATION)
  if(NOT MOC_LEAN_REAL)
    get_target_property(configs Qt6::moc IMPORTED_CONFIGURATIONS)
    list(GET configs 0 config)
    get_target_property(MOC_LEAN_REAL Qt6::moc IMPORTED_LOCATION_${config})
  endif()
  if(NOT MOC_LEAN_REAL)
    return()
  endif()
  set(MOC_LEAN_CASES "")
  foreach(inc ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    string(APPEND MOC_LEAN_CASES "    \"-I${inc}\") ;;\n")
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc-lean.sh.in ${CMAKE_BINARY_DIR}/moc-lean @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  _lean_moc_targets(${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/moc-lean)
endfunction()
