# Lays out Mirvane.app beside the build as on a Mac (bundle-mac.cmake), less the icon
# that nothing here shows: Contents/MacOS/Mirvane, Info.plist and, when a site address
# was given, Contents/Resources/site.url, copied together after the build, so that the
# tests start the program from a bundle as a user would.
set(MIRVANE_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Mirvane.app)

configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${MIRVANE_BUNDLE_DIR}/Contents/Info.plist @ONLY)
if(MIRVANE_SITE_URL)
  file(WRITE ${MIRVANE_BUNDLE_DIR}/Contents/Resources/site.url "${MIRVANE_SITE_URL}\n")
else()
  file(REMOVE ${MIRVANE_BUNDLE_DIR}/Contents/Resources/site.url)
endif()
add_custom_command(TARGET mirvane POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MIRVANE_BUNDLE_DIR}/Contents/MacOS
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:mirvane> ${MIRVANE_BUNDLE_DIR}/Contents/MacOS/Mirvane)
