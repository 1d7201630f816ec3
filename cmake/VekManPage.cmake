# Manual pages made at build time from a program's --help and --version by help2man, and
# installed in section 1. Without help2man the pages are left out (with a note).
find_program(VEK_HELP2MAN help2man)
if(NOT VEK_HELP2MAN)
    message(STATUS "help2man not found: the manual pages of vek and dunmoor are not made")
endif()

function(vek_add_man_page target description)
    if(NOT VEK_HELP2MAN)
        return()
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
    # The programs answer --help and --version without a display or an engine; a
    # sanitizer build must not fail on what Qt keeps until exit. Run by name, so that the
    # usage lines name the program and not the build directory.
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 --unset=DISPLAY
                --modify PATH=path_list_prepend:$<TARGET_FILE_DIR:${target}>
                ${VEK_HELP2MAN} --no-info --name=${description} --output=${page} $<TARGET_FILE_NAME:${target}>
        DEPENDS ${target}
        COMMENT "Making the manual page of ${target}"
        VERBATIM)
    add_custom_target(${target}_man_page ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
