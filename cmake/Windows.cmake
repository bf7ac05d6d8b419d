# The Windows build's layers, included by the top CMakeLists.txt for a Windows target.
#   _POSIX_THREAD_SAFE_FUNCTIONS: mingw-w64's gmtime_r and localtime_r;
#   _FILE_OFFSET_BITS=64: off_t as wide as a file may be long;
#   WIN32_LEAN_AND_MEAN, NOMINMAX: <windows.h> without its rarely used parts and min/max macros.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS _FILE_OFFSET_BITS=64 WIN32_LEAN_AND_MEAN NOMINMAX
                        _WIN32_WINNT=0x0A00)

# Header-only libraries from Debian's /usr/include, each by its own folder: /usr/include as a
# whole holds the Linux system's headers, which must not reach the Windows build.
set(VEVOZI_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VEVOZI_HOST_HEADERS})
file(CREATE_LINK /usr/include/toml++ ${VEVOZI_HOST_HEADERS}/toml++ SYMBOLIC)
add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
target_include_directories(tomlplusplus::tomlplusplus SYSTEM INTERFACE ${VEVOZI_HOST_HEADERS})

# libmosquitto has no build for Windows in Debian: no mqtt/, and the reader without MQTT.
add_subdirectory(platform)
add_subdirectory(transport)
add_subdirectory(cli)
add_subdirectory(modbus)
add_subdirectory(readings)
add_subdirectory(core)
add_subdirectory(reader)
add_subdirectory(tools)

include(CTest)
if(BUILD_TESTING)
  # GoogleTest built for Windows from Debian's sources (package googletest).
  set(INSTALL_GTEST OFF)
  set(BUILD_GMOCK OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/wine)
endif()
