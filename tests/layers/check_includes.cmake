# Fails on an include that leaves the layer wall of src/CMakeLists.txt:
#  - any quoted or angle include with a ".." step or an absolute path, anywhere in ROOTS (a
#    quoted include is looked up beside the including file first, so "../edit/EditorState.h"
#    in src/userfile would build and link);
#  - in src/<folder>, an include "<other>/Name.h" of a folder above <folder>. The build refuses
#    those only where a source file of the folder's own library reaches the header, so a header
#    that only upper layers include would slip through.
#
#   cmake -DSOURCE_DIR=<repository> [-DROOTS=src;tests;...] -P check_includes.cmake
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
if(NOT ROOTS)
    set(ROOTS src tests bench tools fuzz)
endif()

# The layers, lowest first, in the order src/CMakeLists.txt adds them.
file(STRINGS ${SOURCE_DIR}/src/CMakeLists.txt subdirs REGEX "^add_subdirectory\\(")
set(layers)
foreach(line IN LISTS subdirs)
    string(REGEX REPLACE "^add_subdirectory\\(([A-Za-z0-9_]+)\\).*" "\\1" folder "${line}")
    list(APPEND layers ${folder})
endforeach()

set(faults)
foreach(root IN LISTS ROOTS)
    file(GLOB_RECURSE files LIST_DIRECTORIES false
        ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.cpp)
    foreach(path IN LISTS files)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
        set(own -1)
        if(name MATCHES "^src/([^/]+)/")
            list(FIND layers ${CMAKE_MATCH_1} own)
        endif()
        file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
                continue()
            endif()
            set(target ${CMAKE_MATCH_1})
            if(target MATCHES "(^|/)\\.\\.(/|$)" OR target MATCHES "^/")
                list(APPEND faults "${name}: #include \"${target}\" climbs out of its folder")
            elseif(own GREATER_EQUAL 0 AND target MATCHES "^([^/]+)/")
                list(FIND layers ${CMAKE_MATCH_1} theirs)
                if(theirs GREATER own)
                    list(GET layers ${own} ownName)
                    list(APPEND faults "${name}: #include \"${target}\" reaches up from ${ownName}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
endforeach()
list(LENGTH faults count)
if(count)
    message(FATAL_ERROR "${count} includes break the layers")
endif()
