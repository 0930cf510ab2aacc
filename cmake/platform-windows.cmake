# Windows builds (mingw-w64): one Mirvane.exe for Windows 10 1809 and later that
# loads only Windows' own libraries. Boost, the C++ runtime and winpthreads go inside.
include(${CMAKE_CURRENT_LIST_DIR}/boost-sources.cmake)

# Windows 10 is the oldest system served; the wide (UTF-16) calls are the ones named
# without a suffix.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
add_link_options(-static -s LINKER:--gc-sections)
# Programs of the GUI subsystem get no console window, whoever starts them; the
# entry point takes the command line as UTF-16.
set(MIRVANE_WINDOWS_ENTRY -municode -mwindows)
# Winsock (with AcceptEx), the random source, COM, the shell and the registry.
link_libraries(ws2_32 mswsock bcrypt ole32 shell32 advapi32)

# Win32 calls alone: nothing of POSIX.
set(MIRVANE_PLATFORM_FOLDERS windows)
# The Windows program, as the site's start address and the wizard's info name it.
set(MIRVANE_SITE_PROGRAM windows)

# Mirvane.exe and the Windows benchmark's own program.
macro(mirvane_package)
  include(${CMAKE_SOURCE_DIR}/cmake/windows-exe.cmake)
  add_subdirectory(bench/windows)
endmacro()
