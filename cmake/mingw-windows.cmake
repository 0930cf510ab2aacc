# Cross-builds Mirvane.exe for Windows 10 and 11 on x86_64 with Debian's mingw-w64
# (the posix thread model, so std::thread works). The C++ runtime, winpthreads and
# Boost go into the executable, which then loads only Windows' own libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib)

# The target's headers are mingw's; of the host's, only Boost is seen, through a view
# of its own: the whole of /usr/include would let a Linux header stand in for a
# missing Windows one.
if(NOT MIRVANE_MINGW_ROOT)
  set(MIRVANE_MINGW_ROOT ${CMAKE_BINARY_DIR}/mingw-root)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRVANE_MINGW_ROOT)
set(MIRVANE_HOST_BOOST /usr/include/boost CACHE PATH "The host's Boost headers, used for the target")
file(MAKE_DIRECTORY ${MIRVANE_MINGW_ROOT}/include)
file(CREATE_LINK ${MIRVANE_HOST_BOOST} ${MIRVANE_MINGW_ROOT}/include/boost SYMBOLIC)
set(CMAKE_FIND_ROOT_PATH ${MIRVANE_MINGW_ROOT} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
