# cmake -DBUILD_DIR=<build> -DOUT=<empty folder> -DAPP_ID=<desktop id> -DVERSION=<version> -DHARDENED=ON|OFF
#       -P check-package.cmake
# Builds the Debian package from the build tree as `make package` does and checks it as
# the distribution would: lintian without an error or a warning (nor a missing hardening
# note), the software-centre entry valid inside it, and a browser's control fields.
cmake_policy(VERSION 3.25)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(STATUS "tst_package skipped: lintian is not installed (scripts/install-deps installs it)")
  return()
endif()
find_program(APPSTREAMCLI appstreamcli REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${OUT}/tamarex_*.deb")
list(LENGTH debs found)
if(NOT rc EQUAL 0 OR NOT found EQUAL 1)
  message(FATAL_ERROR "cpack: ${out}")
endif()

# Everything lintian says, info included; errors and warnings fail, and so does a
# binary of a hardened build (HARDENED) without the distribution's hardening. A
# sanitizer build is never hardened: its package is for looking at, not for release.
execute_process(COMMAND "${LINTIAN}" --display-info --tag-display-limit 0 --allow-root "${debs}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE said ERROR_VARIABLE said)
message(STATUS "lintian:\n${said}")
if(said MATCHES "(^|\n)[EW]: " OR (HARDENED AND said MATCHES "hardening-no-"))
  message(FATAL_ERROR "lintian is not content")
endif()

execute_process(COMMAND "${DPKG_DEB}" -f "${debs}" Provides Depends OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
if(NOT fields MATCHES "(^|\n)Provides: www-browser\n")
  message(FATAL_ERROR "does not provide www-browser:\n${fields}")
endif()
string(REGEX MATCH "Depends: ([^\n]*)" line "${fields}")
string(REPLACE ", " ";" depends "${CMAKE_MATCH_1}")
set(names "")
foreach(d IN LISTS depends)
  string(REGEX REPLACE " .*" "" name "${d}")
  if(name IN_LIST names)
    message(FATAL_ERROR "${name} twice in Depends: ${CMAKE_MATCH_1}")
  endif()
  list(APPEND names "${name}")
endforeach()
foreach(name libqt6webenginecore6 libqt6webenginecore6-bin libqt6svg6 qt6-translations-l10n libxml2)
  if(NOT name IN_LIST names)
    message(FATAL_ERROR "${name} missing in Depends: ${CMAKE_MATCH_1}")
  endif()
endforeach()

# The browser alternative, installed on configure and removed with the program.
execute_process(COMMAND "${DPKG_DEB}" -e "${debs}" "${OUT}/control" COMMAND_ERROR_IS_FATAL ANY)
file(READ "${OUT}/control/postinst" postinst)
file(READ "${OUT}/control/prerm" prerm)
if(NOT postinst MATCHES "update-alternatives --install /usr/bin/x-www-browser x-www-browser /usr/bin/tamarex [0-9]+"
   OR NOT prerm MATCHES "update-alternatives --remove x-www-browser /usr/bin/tamarex")
  message(FATAL_ERROR "no x-www-browser alternative:\n${postinst}\n${prerm}")
endif()

# The package's own files, as a software centre reads them.
execute_process(COMMAND "${DPKG_DEB}" -x "${debs}" "${OUT}/root" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --strict --explain
                        "${OUT}/root/usr/share/metainfo/${APP_ID}.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --strict "${OUT}/root"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree: ${out}")
endif()
