# SPDX-License-Identifier: GPL-3.0-or-later
# A screenshot made by the program itself: runs TRIG headless with the key
# script KEYS and the shots at SCALE, and keeps the last picture, the screen
# the keys lead to, as OUTPUT.
#
#   cmake -DTRIG=... -DKEYS=... -DSCALE=N -DOUTPUT=FILE -P screenshot.cmake
set(shots "${OUTPUT}.shots")
file(REMOVE_RECURSE "${shots}")
execute_process(COMMAND "${TRIG}" --headless --keys "${KEYS}" --shots "${shots}" --scale "${SCALE}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
# 3: the key script ran out, at the screen it leads to.
if(NOT status EQUAL 3)
  message(FATAL_ERROR "${TRIG} --headless --keys '${KEYS}' ended with ${status}, not 3: ${errors}")
endif()
file(GLOB pictures "${shots}/*.png")
list(SORT pictures)
list(POP_BACK pictures last)
if(NOT last)
  message(FATAL_ERROR "${TRIG} --headless --keys '${KEYS}' wrote no pictures")
endif()
file(COPY_FILE "${last}" "${OUTPUT}")
file(REMOVE_RECURSE "${shots}")
