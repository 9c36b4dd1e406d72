# Runs wavegen into an empty folder and checks that it writes exactly the committed tables:
# the same file names and the same bytes.
#
# Arguments: WAVEGEN (the program), OUTPUT_DIR (scratch folder), REFERENCE_DIR (resources/waves).

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

execute_process(COMMAND "${WAVEGEN}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wavegen failed: ${result}")
endif()

file(GLOB generated RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/*")
file(GLOB committed RELATIVE "${REFERENCE_DIR}" "${REFERENCE_DIR}/*")
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
    message(FATAL_ERROR "wavegen writes [${generated}] but resources/waves holds [${committed}]")
endif()
if(NOT generated)
    message(FATAL_ERROR "wavegen wrote nothing")
endif()

set(differing "")
foreach(name IN LISTS generated)
    file(SHA256 "${OUTPUT_DIR}/${name}" new_hash)
    file(SHA256 "${REFERENCE_DIR}/${name}" old_hash)
    if(NOT new_hash STREQUAL old_hash)
        list(APPEND differing "${name}")
    endif()
endforeach()

if(differing)
    message(FATAL_ERROR "Committed tables differ from wavegen's output: ${differing}. "
                        "Rewrite them with the regenerate_waves target and commit them.")
endif()
list(LENGTH generated count)
message(STATUS "All ${count} tables match")
