# Update core: link, digest, container readers and the container packer.
add_library(j6_update_fake_host STATIC ${CMAKE_CURRENT_LIST_DIR}/update_fake_host.cpp)
target_link_libraries(j6_update_fake_host PUBLIC j6_ota_core)
target_include_directories(j6_update_fake_host PUBLIC ${CMAKE_CURRENT_LIST_DIR})

j6_gtest(update_digest_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_digest_test.cpp LIBS j6_ota_codec)
j6_gtest(update_link_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_link_test.cpp LIBS j6_update_fake_host)
j6_gtest(update_container_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/update_container_test.cpp
         LIBS j6_update_fake_host j6_ota_pack)
