# The main job's verdict table, fed stand-in programs that each play one fault.
add_test(NAME main_job_verdicts COMMAND ${CMAKE_CURRENT_LIST_DIR}/main_job_verdicts_test.sh)
