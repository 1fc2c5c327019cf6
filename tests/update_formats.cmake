# Update core: link, digest, container readers and the container packer.
add_library(j6_update_fake_host STATIC ${CMAKE_CURRENT_LIST_DIR}/update_fake_host.cpp)
target_link_libraries(j6_update_fake_host PUBLIC j6_ota_core)
target_include_directories(j6_update_fake_host PUBLIC ${CMAKE_CURRENT_LIST_DIR})

j6_gtest(update_digest_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_digest_test.cpp LIBS j6_ota_codec)
j6_gtest(update_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_link_test.cpp LIBS j6_update_fake_host)
j6_gtest(update_container_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_container_test.cpp
         LIBS j6_update_fake_host j6_ota_pack)
j6_gtest(update_pack_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_pack_test.cpp LIBS j6_ota_pack)

# The packer's command line: --help documents it, a misspelt field is refused.
add_test(NAME ota_pack_help COMMAND ota_pack --help)
set_tests_properties(ota_pack_help PROPERTIES PASS_REGULAR_EXPRESSION "usage: ota_pack -o OUT")
add_test(NAME ota_pack_refuses_unknown_field COMMAND ota_pack -o ${CMAKE_CURRENT_BINARY_DIR}/unused.ufw --set hdr.nope=1)
set_tests_properties(ota_pack_refuses_unknown_field PROPERTIES WILL_FAIL TRUE)
