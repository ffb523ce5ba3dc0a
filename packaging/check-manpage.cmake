# cmake -DPAGE=<tamarex.1> -DVERSION=<project version> -P check-manpage.cmake
cmake_policy(VERSION 3.25)
find_program(GROFF groff REQUIRED)
find_program(MAN man REQUIRED)
find_program(LEXGROG lexgrog REQUIRED)

# Every warning groff knows, with the encoding taken from the page's first line.
execute_process(COMMAND "${GROFF}" -k -man -ww -z -Tutf8 "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "groff: ${out}")
endif()
# And as man shows it in a terminal.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80 "${MAN}" --warnings -l "${PAGE}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE shown ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "man: ${out}")
endif()
foreach(section BEZEICHNUNG ÜBERSICHT BESCHREIBUNG OPTIONEN RÜCKGABEWERT DATEIEN UMGEBUNGSVARIABLEN "SIEHE AUCH")
  string(FIND "${shown}" "\n${section}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "no section ${section} in:\n${shown}")
  endif()
endforeach()
string(FIND "${shown}" "Tamarex ${VERSION}" at)
if(at LESS 0)
  message(FATAL_ERROR "the page does not name version ${VERSION}")
endif()

# The line whatis and apropos find it by.
execute_process(COMMAND "${LEXGROG}" "${PAGE}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\"tamarex - Webbrowser mit mehreren Fenstern")
  message(FATAL_ERROR "lexgrog: ${out}")
endif()
