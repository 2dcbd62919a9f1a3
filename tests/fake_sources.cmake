# SPDX-License-Identifier: MIT
# The in-memory fake system's sources, listed once for the test support
# library and for the fuzz target's build, which builds no tests. The fake
# stands in for the platform layer: it links only that layer and core.
set(NICKTOOL_FAKE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_access_list.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_crash.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_disk.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_entry.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_files.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_log.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_system.cc
    ${CMAKE_CURRENT_LIST_DIR}/support/fake_windows.cc)
