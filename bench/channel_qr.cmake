# The channel-qr command on a thousand IDs, as a user runs it, beside a floor program that writes,
# flushes and renames as many files of the same size.
if(VARROW_BUILD_GUI)
    add_executable(channel_qr_batch_bench ${CMAKE_CURRENT_LIST_DIR}/channel_qr_batch_bench.cpp)
    target_link_libraries(channel_qr_batch_bench PRIVATE varrow_build_rules varrow_channel_qr)
    target_compile_definitions(channel_qr_batch_bench PRIVATE VARROW_TOOLBOX="$<TARGET_FILE:varrow-toolbox>")
    add_dependencies(channel_qr_batch_bench varrow-toolbox)
endif()
