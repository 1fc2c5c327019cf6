# Runs PROGRAM, which must stop on a standard assertion failure: abnormal
# termination, nothing on standard output, and a report on standard error
# that names SOURCE, the function main and the expression EXPRESSION.
# EMULATOR (optional) is the command line that runs a cross-built program.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${PROGRAM}: ended normally with status ${rc}, expected an assertion failure\nstdout:\n${out}stderr:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${PROGRAM}: printed before the failed check:\n${out}")
endif()
foreach(part "${SOURCE}:" "main(): Assertion `${EXPRESSION}' failed.")
  string(FIND "${err}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM}: assertion report lacks \"${part}\"\nstderr:\n${err}")
  endif()
endforeach()
