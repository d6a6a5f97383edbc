# Writes the build's date and time into a header, in the form "Apr 23 2021" and "14:39:13" (day
# padded with a space). Run at every build, so every build carries its own moment.
string(TIMESTAMP month "%b")
string(TIMESTAMP day "%d")
string(TIMESTAMP year "%Y")
string(TIMESTAMP clock "%H:%M:%S")
string(REGEX REPLACE "^0" " " day "${day}")
file(WRITE "${OUTPUT}.tmp" "#pragma once\n#define ROVANTA_BUILD_DATE \"${month} ${day} ${year}\"\n#define ROVANTA_BUILD_TIME \"${clock}\"\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
