# Product links at a million rows: import and export beside their floors, and the links page's peak
# memory (the binary re-runs itself with --gui-probe).
if(VARROW_BUILD_GUI)
    pkg_check_modules(LINKS_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
    add_executable(links_bench ${CMAKE_CURRENT_LIST_DIR}/links_bench.cpp)
    target_link_libraries(links_bench PRIVATE varrow_build_rules varrow_links_ui benchmark::benchmark
        PkgConfig::LINKS_XLSXWRITER)
endif()

# Answers and pastes built to be slow: tracking answers with many event starts and no end, share-link
# pastes full of end markers.
add_executable(hostile_inputs_bench ${CMAKE_CURRENT_LIST_DIR}/hostile_inputs_bench.cpp)
target_link_libraries(hostile_inputs_bench PRIVATE varrow_build_rules varrow_links varrow_tracking
    benchmark::benchmark)
