# A cross build cannot run the generators it needs (engine tables, built-in
# loader): it takes them from a host build of this tree.
set(J6_TABLEGEN "" CACHE FILEPATH "j6_tablegen of a host build of this tree")
set(J6_MAKE_TRUSTED_LOADER "" CACHE FILEPATH "j6_make_trusted_loader of a host build of this tree")
foreach(_tool j6_tablegen j6_make_trusted_loader)
  string(TOUPPER ${_tool} _var)
  set(_path "${${_var}}")
  if(NOT EXISTS "${_path}")
    message(FATAL_ERROR "${_tool} of a host build is needed (-D${_var}=...); build the host tree first (ninja -C <host build> ${_tool})")
  endif()
  add_executable(${_tool} IMPORTED)
  set_target_properties(${_tool} PROPERTIES IMPORTED_LOCATION ${_path})
endforeach()
