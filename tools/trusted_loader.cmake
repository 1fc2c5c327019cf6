# Generator of the device's built-in loader image (see update/run.cmake).
add_executable(j6_make_trusted_loader ${CMAKE_CURRENT_LIST_DIR}/make_trusted_loader.cpp)
target_include_directories(j6_make_trusted_loader PRIVATE ${PROJECT_SOURCE_DIR}/native)
target_compile_options(j6_make_trusted_loader PRIVATE -Wall -Wextra -Werror)
target_link_libraries(j6_make_trusted_loader PRIVATE j6_ota_codec)
