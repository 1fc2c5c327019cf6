# Render cost: a plain driver for callgrind's instruction counts.
add_executable(render_cost ${CMAKE_CURRENT_LIST_DIR}/render_cost.cpp)
target_link_libraries(render_cost PRIVATE j6_render_A_impl j6_render_fast)
