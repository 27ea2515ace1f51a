# Runs velto-content on a bundle it must refuse: passes (printing the tool's
# messages for the caller's pattern) only when the tool exits non-zero.
execute_process(COMMAND ${TOOL} ${BUNDLE} ${OUTPUT}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(result EQUAL 0)
    message(FATAL_ERROR "velto-content accepted the bundle")
endif()
