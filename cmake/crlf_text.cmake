# SPDX-License-Identifier: MIT
# Copies the UTF-8 text file INPUT to OUTPUT with CR LF line ends, for
# Notepad and `type` on Windows; a file that has CR LF already keeps it. A
# text with any byte outside ASCII gets a UTF-8 byte-order mark in front,
# without which older Notepads take it for the ANSI code page (a "·" shows
# as "Â·"); plain ASCII is written as it is.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 1 first_ascii)
string(ASCII 127 last_ascii)
string(ASCII 239 187 191 byte_order_mark)
if(text MATCHES "[^${first_ascii}-${last_ascii}]" AND
   NOT text MATCHES "^${byte_order_mark}")
  string(PREPEND text "${byte_order_mark}")
endif()
file(WRITE ${OUTPUT} "${text}")
