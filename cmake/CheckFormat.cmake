# Fails when a C++ file of the project differs from what clang-format makes of it.
file (GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
    "${SOURCE_DIR}/source/*.[ch]pp" "${SOURCE_DIR}/source/*.h"
    "${SOURCE_DIR}/tests/*.[ch]pp" "${SOURCE_DIR}/tests/*.h"
    "${SOURCE_DIR}/tools/*.[ch]pp" "${SOURCE_DIR}/tools/*.h"
    "${SOURCE_DIR}/session/*.[ch]pp" "${SOURCE_DIR}/session/*.h"
    "${SOURCE_DIR}/session_driver/*.[ch]pp" "${SOURCE_DIR}/session_driver/*.h"
    "${SOURCE_DIR}/plugin_facts/*.[ch]pp" "${SOURCE_DIR}/plugin_facts/*.h"
    "${SOURCE_DIR}/noise_and_fades/*.[ch]pp" "${SOURCE_DIR}/noise_and_fades/*.h"
    "${SOURCE_DIR}/loudness/*.[ch]pp" "${SOURCE_DIR}/loudness/*.h"
    "${SOURCE_DIR}/app/*.[ch]pp" "${SOURCE_DIR}/app/*.h"
    "${SOURCE_DIR}/render/*.[ch]pp" "${SOURCE_DIR}/render/*.h"
    "${SOURCE_DIR}/command_line/*.[ch]pp" "${SOURCE_DIR}/command_line/*.h"
    "${SOURCE_DIR}/platform/*.[ch]pp" "${SOURCE_DIR}/platform/*.h"
    "${SOURCE_DIR}/hosting/*.[ch]pp" "${SOURCE_DIR}/hosting/*.h"
    "${SOURCE_DIR}/analysis/*.[ch]pp" "${SOURCE_DIR}/analysis/*.h"
    "${SOURCE_DIR}/bench/*.[ch]pp" "${SOURCE_DIR}/bench/*.h"
    "${SOURCE_DIR}/fuzz/*.[ch]pp" "${SOURCE_DIR}/fuzz/*.h")

execute_process (
    COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "Some files are not formatted; run: clang-format -i <file>")
endif()
list (LENGTH files count)
message (STATUS "${count} files formatted as .clang-format says")
