# Lays out Mirvane.app with CMake's bundle support: Contents/MacOS/Mirvane, Info.plist,
# the icon in Contents/Resources/Mirvane.icns and, when a site address was given,
# Contents/Resources/site.url.
set(MIRVANE_BUNDLE_DIR ${CMAKE_BINARY_DIR}/Mirvane.app)

# Configured here, so that CMake's own pass over the template finds nothing to replace.
set(MIRVANE_STAGING_DIR ${CMAKE_BINARY_DIR}/bundle)
configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${MIRVANE_STAGING_DIR}/Info.plist @ONLY)
set_target_properties(mirvane PROPERTIES
  MACOSX_BUNDLE TRUE
  OUTPUT_NAME Mirvane
  MACOSX_BUNDLE_INFO_PLIST ${MIRVANE_STAGING_DIR}/Info.plist)
# The icon that the Finder, the Dock and the login items show, drawn from the
# wizard's logo.
set(icon ${MIRVANE_STAGING_DIR}/Mirvane.icns)
add_custom_command(OUTPUT ${icon}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/macos-icon ${icon}
  DEPENDS ${CMAKE_SOURCE_DIR}/ui/logo.svg ${CMAKE_SOURCE_DIR}/scripts/macos-icon
  COMMENT "Drawing Mirvane.icns")
target_sources(mirvane PRIVATE ${icon})
set_source_files_properties(${icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
if(MIRVANE_SITE_URL)
  file(WRITE ${MIRVANE_STAGING_DIR}/site.url "${MIRVANE_SITE_URL}\n")
  target_sources(mirvane PRIVATE ${MIRVANE_STAGING_DIR}/site.url)
  set_source_files_properties(${MIRVANE_STAGING_DIR}/site.url PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
else()
  file(REMOVE ${MIRVANE_BUNDLE_DIR}/Contents/Resources/site.url)
endif()
