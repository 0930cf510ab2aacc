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

# A site address sealed into an executable's own resources, as the RCDATA resource
# SITE_URL (src/system/windows/sealed_site.cpp reads it), so that the Authenticode
# signature covers it as a bundle's covers its Resources: a copy downloaded alone
# knows its site, and no file beside it can change it. In a .rc of its own beside the
# program's; the files are rewritten only when the address changes, so that a new
# configure relinks nothing.
function(mirvane_seal_site target address)
  mirvane_check_site_url("${address}")
  set(folder ${CMAKE_BINARY_DIR}/resources/${target})
  file(WRITE ${folder}/site.url.new "${address}")
  file(COPY_FILE ${folder}/site.url.new ${folder}/site.url ONLY_IF_DIFFERENT)
  file(REMOVE ${folder}/site.url.new)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/site.rc.in ${folder}/site.rc @ONLY)
  set_source_files_properties(${folder}/site.rc PROPERTIES OBJECT_DEPENDS ${folder}/site.url)
  target_sources(${target} PRIVATE ${folder}/site.rc)
endfunction()

if(NOT MIRVANE_SITE_URL STREQUAL "")
  mirvane_seal_site(mirvane "${MIRVANE_SITE_URL}")
endif()

# The download of the demo and of the tests: Mirvane.exe linked again from the same
# objects, its own site resource aside, with the demo site's loopback address
# (scripts/demo serves it there) sealed in, in a folder of its own. It costs one
# windres run and one link, no compiling.
set(MIRVANE_DEMO_SITE http://127.0.0.1:47220)
add_executable(mirvane_sealed $<FILTER:$<TARGET_OBJECTS:mirvane>,EXCLUDE,/site\\.rc\\.res$>)
set_target_properties(mirvane_sealed PROPERTIES
  OUTPUT_NAME Mirvane
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sealed
  LINKER_LANGUAGE CXX)
target_link_options(mirvane_sealed PRIVATE ${MIRVANE_WINDOWS_ENTRY})
target_link_libraries(mirvane_sealed PRIVATE mirvane_system)
mirvane_seal_site(mirvane_sealed ${MIRVANE_DEMO_SITE})
