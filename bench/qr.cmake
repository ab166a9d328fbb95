# The QR encoder: its stages beside their floors, its heap allocations, and its speed against libqrencode and
# libqrcodegen in fresh processes, in CPU time (the binary runs itself once per measure).
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegen)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
add_executable(qr_bench ${CMAKE_CURRENT_LIST_DIR}/qr_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/zbar_decoder.cpp)
target_link_libraries(qr_bench PRIVATE varrow_build_rules varrow_qr varrow_channel_qr benchmark::benchmark
    PkgConfig::QRENCODE PkgConfig::QRCODEGEN PkgConfig::ZBAR)
target_include_directories(qr_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
