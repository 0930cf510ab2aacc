# Mirvane.exe: the icon drawn from the wizard's logo, the version resource from the
# project's version, and the application manifest, compiled in by windres.
set_target_properties(mirvane PROPERTIES OUTPUT_NAME Mirvane)
target_link_options(mirvane PRIVATE ${MIRVANE_WINDOWS_ENTRY})

set(staging ${CMAKE_BINARY_DIR}/resources)
set(icon ${staging}/Mirvane.ico)
add_custom_command(OUTPUT ${icon}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-icon ${icon}
  DEPENDS ${CMAKE_SOURCE_DIR}/ui/logo.svg ${CMAKE_SOURCE_DIR}/scripts/windows-icon
  COMMENT "Drawing Mirvane.ico")
configure_file(${CMAKE_SOURCE_DIR}/cmake/Mirvane.manifest ${staging}/Mirvane.manifest COPYONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/Mirvane.rc.in ${staging}/Mirvane.rc @ONLY)
set_source_files_properties(${staging}/Mirvane.rc PROPERTIES OBJECT_DEPENDS "${icon};${staging}/Mirvane.manifest")
enable_language(RC)
target_sources(mirvane PRIVATE ${staging}/Mirvane.rc)

# The downloaded program finds its site beside itself.
if(MIRVANE_SITE_URL)
  file(WRITE ${CMAKE_BINARY_DIR}/site.url "${MIRVANE_SITE_URL}\n")
else()
  file(REMOVE ${CMAKE_BINARY_DIR}/site.url)
endif()
