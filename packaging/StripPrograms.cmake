# Run by CPack after staging the package's files: strips the programs as Debian's own tools do
# (debug symbols, and the .comment and .note sections the linker leaves).
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/bin/*")
if(NOT programs)
    message(FATAL_ERROR "No programs to strip under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program ${programs})
    execute_process(COMMAND ${CPACK_ZARN_STRIP} --remove-section=.comment --remove-section=.note
                            --strip-unneeded ${program}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot strip ${program}")
    endif()
endforeach()
