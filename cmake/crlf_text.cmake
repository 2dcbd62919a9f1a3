# SPDX-License-Identifier: MIT
# Copies the text file INPUT to OUTPUT with CR LF line ends, for Notepad and
# `type` on Windows; a file that has CR LF already keeps it.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
