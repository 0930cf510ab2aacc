# The site address a build seals in (MIRVANE_SITE_URL: the Mac bundle's
# Resources/site.url, Mirvane.exe's own resources) is checked as the build is
# configured: an address the program would refuse fails the build, with the reason,
# instead of reaching users as a download that knows no site.
#
# The form taken is narrower than what the program reads from a site.url, and the
# program takes all of it (src/core/site.cpp): http:// or https://, a host of ASCII
# letters, digits, dots and hyphens, an optional port up to 65535, then an optional
# path, query or fragment of printable ASCII without spaces or "%"; 2,048 bytes at
# most. No user information, no IP6 literal, no escapes, no control characters.
function(mirvane_check_site_url address)
  string(LENGTH "${address}" bytes)
  if(bytes LESS_EQUAL 2048 AND address MATCHES "^https?://[A-Za-z0-9.-]+(:([0-9]+))?([/?#][!-$&-~]*)?$")
    if("${CMAKE_MATCH_2}" STREQUAL "" OR CMAKE_MATCH_2 LESS_EQUAL 65535)
      return()
    endif()
  endif()
  message(FATAL_ERROR "MIRVANE_SITE_URL is no site address the program takes: \"${address}\"\n"
    "Give http:// or https://, a host of letters, digits, dots and hyphens, an optional port up to 65535, "
    "then an optional path, query or fragment of printable ASCII without spaces or %; 2,048 bytes at most.")
endfunction()
