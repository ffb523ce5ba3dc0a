# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DAPP_ID=<desktop id> -P check-install.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

foreach(f bin/tamarex share/doc/tamarex/Lizenz.txt share/doc/tamarex/copyright share/doc/tamarex/changelog.gz
          share/applications/${APP_ID}.desktop
          share/icons/hicolor/scalable/apps/tamarex.svg share/metainfo/${APP_ID}.metainfo.xml
          share/man/man1/tamarex.1.gz)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/bin" OR IS_SYMLINK "${PREFIX}/bin/tamarex")
  message(FATAL_ERROR "bin/tamarex is not the program")
endif()

file(READ "${PREFIX}/share/man/man1/tamarex.1.gz" magic LIMIT 2 HEX)
if(NOT magic STREQUAL "1f8b")
  message(FATAL_ERROR "the manual page is not compressed")
endif()

set(desktop "${PREFIX}/share/applications/${APP_ID}.desktop")
find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

# What makes it a browser the desktop can choose: the command takes one address,
# and it claims web addresses and pages.
file(READ "${desktop}" entry)
foreach(line "Exec=tamarex %u" "Icon=tamarex" "Categories=Network;WebBrowser;" "StartupWMClass=Tamarex"
             "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing in the desktop entry: ${line}")
  endif()
endforeach()

# The software-centre entry: valid without the network, every info-level hint fixed
# too (pedantic ones are only shown), and saying of the program what the menu entry says.
set(metainfo "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml")
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net --strict --pedantic --explain "${metainfo}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "appstreamcli validate: ${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate failed")
endif()
# The same over the installed tree, which also finds the menu entry the id names.
execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net --strict --pedantic --explain "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree: ${out}")
endif()
file(READ "${metainfo}" component)
foreach(element "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
                "<binary>tamarex</binary>" "<release version=\"${VERSION}\"")
  string(FIND "${component}" "${element}" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing in the metainfo: ${element}")
  endif()
endforeach()
string(REGEX MATCHALL "<mediatype>[^<]*</mediatype>" tags "${component}")
set(types "")
foreach(tag IN LISTS tags)
  string(REGEX REPLACE "</?mediatype>" "" type "${tag}")
  list(APPEND types "${type}")
endforeach()
string(REGEX MATCH "\nMimeType=([^\n]*);\n" line "${entry}")
set(mime "${CMAKE_MATCH_1}")
list(SORT types)
list(SORT mime)
if(NOT types STREQUAL mime)
  message(FATAL_ERROR "metainfo media types (${types}) differ from the desktop entry's (${mime})")
endif()
