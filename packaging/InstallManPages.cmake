# Runs at install time, so that the paths in the man pages are those of the prefix actually
# installed into (cmake --install --prefix, or /usr in the Debian package): fills them in and
# installs the pages compressed, as Debian wants them.
# Expects ZARN_MAN_SOURCE_DIR, ZARN_MAN_BINARY_DIR, ZARN_VERSION, ZARN_DATADIR, ZARN_MANDIR, GZIP.
foreach(dir DATADIR MANDIR)
    if(IS_ABSOLUTE "${ZARN_${dir}}")
        set(full_${dir} "${ZARN_${dir}}")
    else()
        set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${ZARN_${dir}}")
    endif()
endforeach()
set(ZARN_DATA_DIR "${full_DATADIR}/zarnpm")
set(ZARN_DOC_DIR "${full_DATADIR}/doc/zarnpm")
foreach(page zarnpm zarnpm-run zarnpm-mkboard)
    configure_file(${ZARN_MAN_SOURCE_DIR}/${page}.1 ${ZARN_MAN_BINARY_DIR}/${page}.1 @ONLY)
    execute_process(COMMAND ${GZIP} -9nf ${ZARN_MAN_BINARY_DIR}/${page}.1 RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot compress the man page ${page}.1")
    endif()
    file(INSTALL ${ZARN_MAN_BINARY_DIR}/${page}.1.gz DESTINATION "${full_MANDIR}/man1")
endforeach()
