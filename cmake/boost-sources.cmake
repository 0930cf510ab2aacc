# For builds whose users have no package manager's Boost (macOS, Windows).
#
# Boost is taken as headers. Asio and Beast are headers anyway; Boost.URL and
# Boost.JSON are compiled from their own sources (boost/<library>/src.hpp) into static
# libraries that stand in for Boost's built ones under the same target names. Boost.URL
# dropped src.hpp in 1.87, hence the upper bound.
find_path(MIRVANE_BOOST_INCLUDE_DIR boost/url/src.hpp
  DOC "The folder that holds Boost's headers (boost/), Boost 1.81 to 1.86")
if(NOT MIRVANE_BOOST_INCLUDE_DIR)
  message(FATAL_ERROR "No Boost headers found: set MIRVANE_BOOST_INCLUDE_DIR to the folder that holds boost/ (see docs/macos.md)")
endif()
file(STRINGS ${MIRVANE_BOOST_INCLUDE_DIR}/boost/version.hpp boost_version REGEX "^#define BOOST_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+$" boost_version "${boost_version}")
if(boost_version LESS 108100 OR boost_version GREATER_EQUAL 108700)
  message(FATAL_ERROR "Boost ${boost_version} in ${MIRVANE_BOOST_INCLUDE_DIR}: builds for macOS and Windows need 1.81 to 1.86")
endif()

add_library(mirvane_boost_headers INTERFACE)
target_include_directories(mirvane_boost_headers SYSTEM INTERFACE ${MIRVANE_BOOST_INCLUDE_DIR})
add_library(Boost::headers ALIAS mirvane_boost_headers)

function(mirvane_boost_from_source library)
  set(source ${CMAKE_BINARY_DIR}/generated/boost_${library}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include <boost/${library}/src.hpp>\n")
  string(TOUPPER ${library} name)
  add_library(mirvane_boost_${library} STATIC ${source})
  # No automatic linking (an MSVC feature) of the built library this replaces.
  target_compile_definitions(mirvane_boost_${library} PUBLIC BOOST_${name}_NO_LIB)
  target_link_libraries(mirvane_boost_${library} PUBLIC Boost::headers)
  add_library(Boost::${library} ALIAS mirvane_boost_${library})
endfunction()
mirvane_boost_from_source(url)
mirvane_boost_from_source(json)
