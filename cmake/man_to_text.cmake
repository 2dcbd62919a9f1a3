# SPDX-License-Identifier: MIT
# Renders the man page INPUT as plain ASCII text (no bold or underline
# overstrikes) with CR LF line ends into OUTPUT, using GROFF.
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${INPUT}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff failed on ${INPUT}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
