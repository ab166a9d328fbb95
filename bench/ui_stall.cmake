# The UI thread's longest stall per job, measured with window-manager pings under openbox on Xvfb.
if(VARROW_BUILD_GUI AND NOT WIN32)
    pkg_check_modules(UI_STALL_X11 REQUIRED IMPORTED_TARGET x11)
    set(stall ${CMAKE_CURRENT_LIST_DIR}/stall)
    add_executable(ui_stall_probe ${stall}/ui_stall_probe.cpp ${stall}/stall_jobs.cpp ${stall}/window_pinger.cpp
        ${stall}/window_manager.cpp ${stall}/local_answer_server.cpp)
    target_link_libraries(ui_stall_probe PRIVATE varrow_build_rules varrow_startup varrow_shell varrow_qr
        varrow_platform_input PkgConfig::UI_STALL_X11)
endif()
