# A cross build cannot run the generators it needs (engine tables, built-in
# loader): it takes them from a host build's tools directory.
set(J6_HOST_TOOLS "" CACHE PATH "tools/ directory of a host build of this tree")
foreach(_tool j6_tablegen j6_make_trusted_loader)
  if(NOT EXISTS "${J6_HOST_TOOLS}/${_tool}")
    message(FATAL_ERROR "${_tool} not found in J6_HOST_TOOLS=${J6_HOST_TOOLS}: build the host tree first (ninja -C <host build> ${_tool})")
  endif()
  add_executable(${_tool} IMPORTED)
  set_target_properties(${_tool} PROPERTIES IMPORTED_LOCATION ${J6_HOST_TOOLS}/${_tool})
endforeach()
