# macOS builds, native or cross: every library the program uses goes into the
# executable, so that it loads nothing outside /usr/lib and /System/Library; a user's
# Mac has no package manager's libraries.
include(${CMAKE_CURRENT_LIST_DIR}/boost-sources.cmake)

# Code that nothing calls stays out of the executable.
add_link_options(LINKER:-dead_strip)
# Room in the Mach-O header for the load command of a signature made later: signing
# a release, or re-signing the cross-built bundle on a Mac, adds or replaces one.
add_link_options(LINKER:-headerpad_max_install_names)

# The POSIX calls the Mac shares with Linux, and what only the Mac has.
set(MIRVANE_PLATFORM_FOLDERS posix mac)
# The Mac program, as the site's start address and the wizard's info name it.
set(MIRVANE_SITE_PROGRAM mac)

macro(mirvane_package)
  include(${CMAKE_SOURCE_DIR}/cmake/bundle-mac.cmake)
endmacro()
