# Linux builds, where the program is developed and tested: the Mac program's logic
# over Linux's own calls, started from a bundle laid out as on a Mac.

# The executable carries Boost and the C++ runtime inside it: the resident agent then
# maps two libraries instead of eight, which keeps its memory under 4 MB, and no
# launch pays for linking a C++ runtime dynamically (see docs/benchmarks.md).
# Sanitizer builds keep the shared runtime their tools expect.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(Boost_USE_STATIC_LIBS ON)
  add_link_options(-static-libstdc++ -static-libgcc LINKER:--gc-sections,--as-needed)
  # Last, after every archive: the C++ runtime's number formatting refers to two
  # rounding-mode functions of libm, and taken from its archive they keep libm.so
  # out of the process.
  foreach(archive libstdc++.a libm.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${archive}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " ${path}")
  endforeach()
endif()
find_package(Boost 1.81 CONFIG REQUIRED COMPONENTS url json)

# The POSIX calls Linux shares with the Mac, and what only Linux has.
set(MIRVANE_PLATFORM_FOLDERS posix linux)
# The site serves a Mac program and a Windows one. Linux stands in for the Mac, whose
# logic it runs, so the tests see what a Mac's program tells the site and the wizard.
set(MIRVANE_SITE_PROGRAM mac)

macro(mirvane_package)
  include(${CMAKE_SOURCE_DIR}/cmake/bundle-linux.cmake)
endmacro()
