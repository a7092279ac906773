# cmake -DEMULATOR=... -DPROGRAM=... -DWORK=... -P LiveDiagnosticSmokeTest.cmake
# Runs the built program's live LV1 diagnostic with no LV1 on the desktop and checks its report:
# the program starts, captures on its diagnostic thread while the message thread waits, writes
# the report and ends.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --lv1-live capture.png report.txt
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the program ended with ${rc}")
endif()
file(READ ${WORK}/report.txt report)
string(FIND "${report}" "captura: 1 (0=ok 1=sin ventana 2=minimizada 3=fallo)" found)
if(found EQUAL -1)
  message(FATAL_ERROR "unexpected report:\n${report}")
endif()
if(EXISTS ${WORK}/capture.png)
  message(FATAL_ERROR "a capture was saved although nothing was captured")
endif()
message(STATUS "report:\n${report}")
