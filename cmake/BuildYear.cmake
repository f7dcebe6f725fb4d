# Run as a script at every build: writes the year of the build into a header, rewriting it only
# when the year changed, so no year in the program is ever set by hand. SOURCE_DATE_EPOCH, when
# set, stands for the time of the build, as for every reproducible build.
# Usage: cmake -DOUTPUT=FILE -P BuildYear.cmake
string(TIMESTAMP year "%Y" UTC)
set(text "// The year the program was built, written by the build (cmake/BuildYear.cmake).
#pragma once
#define UNINSTALL_BUILD_YEAR ${year}
#define UNINSTALL_BUILD_YEAR_TEXT \"${year}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
