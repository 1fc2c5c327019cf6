# Host programs built once per render variant, so that the two builds'
# printed hashes and timings can be compared.
foreach(_pv edgeprint:a edgeprint:b polyprint:a polyprint:b stateprint:a stateprint:b
            burstbench:a burstbench:b densebench:c densebench:b)
  string(REPLACE ":" ";" _pv ${_pv})
  list(GET _pv 0 _p)
  list(GET _pv 1 _v)
  j6_host_program(${_p}_${_v} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_p}.cpp LIBS j6_render_${_v})
endforeach()
