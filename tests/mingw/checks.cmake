# Checks of the Windows build run on the build machine: the DLL's export
# table, and a host built apart from the project that loads the DLL under
# Wine. Included by tests/CMakeLists.txt on Windows.
find_program(VORN_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME exports_only_entry
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/mingw/check_exports.sh ${VORN_MINGW_OBJDUMP} $<TARGET_FILE:vorn_halvex>)
add_test(NAME host_built_apart
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/mingw/host_apart.sh ${CMAKE_CXX_COMPILER} ${PROJECT_SOURCE_DIR}
          $<TARGET_FILE:vorn_halvex> $<TARGET_FILE:vorn> ${CMAKE_CURRENT_BINARY_DIR}/host_apart
          ${CMAKE_CROSSCOMPILING_EMULATOR})

# The version the DLL's resource must give back (tests/mingw/platform_win32_test.cc).
target_compile_definitions(vorn_unit_tests PRIVATE VORN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VORN_VERSION_MINOR=${PROJECT_VERSION_MINOR} VORN_VERSION_PATCH=${PROJECT_VERSION_PATCH})
