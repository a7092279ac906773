# cmake -DEMULATOR=... -DPROGRAM=... -DRUNNER=... -P WindowsWindowSmokeTest.cmake
# Starts Tembra.exe under Wine as a user would and meets it only from the outside: its window,
# named "Tembra", appears on the X display; its size is the compact content (176 x 156) inside the
# window's 4 px resizable border; the close request of the window system quits it with exit code
# 0, and the position it was shown at is saved in "window_pos.txt" in the folder "Tembra" under
# the prefix's roaming application data. RUNNER is the close-request runner
# (tests/support/CloseRequestRunner.c), built for this machine.

# The prefix's roaming application-data folder, as the Windows side names it.
execute_process(COMMAND ${EMULATOR} cmd /c echo %APPDATA%
                OUTPUT_VARIABLE appdata RESULT_VARIABLE rc TIMEOUT 60 OUTPUT_STRIP_TRAILING_WHITESPACE)
string(STRIP "${appdata}" appdata)
if(NOT rc EQUAL 0 OR appdata STREQUAL "" OR appdata MATCHES "%")
  message(FATAL_ERROR "no application-data folder from Wine (${rc}): '${appdata}'")
endif()
execute_process(COMMAND ${EMULATOR} winepath -u "${appdata}"
                OUTPUT_VARIABLE appdata_unix RESULT_VARIABLE rc TIMEOUT 60 OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY "${appdata_unix}")
  message(FATAL_ERROR "no Unix path for ${appdata} (${rc}): '${appdata_unix}'")
endif()
set(settings "${appdata_unix}/Tembra")

# Settings of this run only: no console connection (so no search on the network), no following,
# and the web service at a loopback address where nothing answers.
file(REMOVE_RECURSE "${settings}")
file(MAKE_DIRECTORY "${settings}")
file(WRITE "${settings}/console.txt" "ip=127.0.39.1\r\nauto=0\r\nip2=\r\nsecond=0\r\n")
file(WRITE "${settings}/lv1_screen.txt" "0")
set(ENV{TEMBRA_SITE} "http://127.0.39.254:9")

execute_process(COMMAND ${RUNNER} Tembra 120 ${EMULATOR} ${PROGRAM}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 150)
message(STATUS "runner (${rc}):\n${out}${err}")
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${settings}")
  message(FATAL_ERROR "the window was not shown and closed")
endif()

if(NOT out MATCHES "window (-?[0-9]+) (-?[0-9]+) ([0-9]+) ([0-9]+)")
  message(FATAL_ERROR "no window geometry in the runner's output")
endif()
set(x ${CMAKE_MATCH_1})
set(y ${CMAKE_MATCH_2})
set(width ${CMAKE_MATCH_3})
set(height ${CMAKE_MATCH_4})
string(REGEX MATCH "exit (-?[0-9]+)" found "${out}")
set(code ${CMAKE_MATCH_1})

if(EXISTS "${settings}/window_pos.txt")
  file(READ "${settings}/window_pos.txt" saved)
else()
  set(saved "<missing>")
endif()
file(REMOVE_RECURSE "${settings}")

# Wine shows the whole window as one X window (no frame of its own around a frameless window):
# the content plus the border's 4 px on each side.
math(EXPR content_width "${width} - 8")
math(EXPR content_height "${height} - 8")
if(NOT content_width EQUAL 176 OR NOT content_height EQUAL 156)
  message(FATAL_ERROR "the window is ${width} x ${height}, so its content is ${content_width} x ${content_height}, not 176 x 156")
endif()
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "the program ended with ${code} after the close request")
endif()
if(NOT saved STREQUAL "${x},${y}")
  message(FATAL_ERROR "window_pos.txt holds '${saved}', not the place the window was shown at (${x},${y})")
endif()
message(STATUS "window at ${x},${y}, ${width} x ${height} (content ${content_width} x ${content_height}); window_pos.txt: ${saved}")
