# Update container packer: a library (the tests build their containers with
# it directly) and the command-line tool around it.
add_library(j6_ota_pack STATIC ${CMAKE_CURRENT_LIST_DIR}/ota_pack_lib.cpp ${CMAKE_CURRENT_LIST_DIR}/ota_pack_cli.cpp)
target_include_directories(j6_ota_pack PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${PROJECT_SOURCE_DIR}/native)
target_compile_options(j6_ota_pack PRIVATE -Wall -Wextra -Werror)
target_link_libraries(j6_ota_pack PUBLIC j6_ota_codec)

add_executable(ota_pack ${CMAKE_CURRENT_LIST_DIR}/ota_pack.cpp)
target_compile_options(ota_pack PRIVATE -Wall -Wextra -Werror)
target_link_libraries(ota_pack PRIVATE j6_ota_pack)
