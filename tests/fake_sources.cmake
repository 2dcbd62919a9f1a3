# SPDX-License-Identifier: MIT
# The in-memory fake system's sources and the direct field reader, listed
# once for the test support library and for the fuzz target, which builds
# them again with its own flags.
set(NICKTOOL_FAKE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/support/scan_oracle.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_access_list.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_crash.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_disk.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_entry.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_files.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_log.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_system.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_windows.cc)
