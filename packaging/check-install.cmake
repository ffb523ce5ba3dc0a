# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P check-install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

foreach(f bin/tamarex share/doc/tamarex/Lizenz.txt share/applications/tamarex.desktop
          share/icons/hicolor/scalable/apps/tamarex.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/bin" OR IS_SYMLINK "${PREFIX}/bin/tamarex")
  message(FATAL_ERROR "bin/tamarex is not the program")
endif()

set(desktop "${PREFIX}/share/applications/tamarex.desktop")
find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

# What makes it a browser the desktop can choose: the command takes one address,
# and it claims web addresses and pages.
file(READ "${desktop}" entry)
foreach(line "Exec=tamarex %u" "Icon=tamarex" "Categories=Network;WebBrowser;"
             "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;")
  string(FIND "${entry}" "\n${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "missing in the desktop entry: ${line}")
  endif()
endforeach()
