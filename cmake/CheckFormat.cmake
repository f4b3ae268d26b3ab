# Fails when a C++ file of the project differs from what clang-format makes of it: the files of
# every folder of the source tree but the build and package folders and git's.
file (GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
list (FILTER folders EXCLUDE REGEX "^(build|dist|\\.git)$")
set (files)

foreach (folder ${folders})
    if (IS_DIRECTORY "${SOURCE_DIR}/${folder}")
        file (GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.[ch]pp" "${SOURCE_DIR}/${folder}/*.h")
        list (APPEND files ${found})
    endif()
endforeach()

file (GLOB top_level RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.[ch]pp" "${SOURCE_DIR}/*.h")
list (APPEND files ${top_level})

execute_process (
    COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "Some files are not formatted; run: clang-format -i <file>")
endif()
list (LENGTH files count)
message (STATUS "${count} files formatted as .clang-format says")
