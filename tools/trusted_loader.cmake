# Generator of the device's built-in loader image (see update/run.cmake).
add_executable(j6_make_trusted_loader ${CMAKE_CURRENT_LIST_DIR}/make_trusted_loader.cpp)
target_compile_options(j6_make_trusted_loader PRIVATE -Wall -Wextra -Werror)
