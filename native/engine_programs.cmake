# Host programs that render through variant A.  mixload and pcmgold are
# built with the performance layer too, though they call only the engine.
foreach(_p legacyhash rockperc)
  j6_host_program(${_p} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_p}.cpp LIBS j6_render_A)
endforeach()
foreach(_p mixload pcmgold)
  j6_host_program(${_p} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${_p}.cpp LIBS j6_render_A j6_performance)
endforeach()
