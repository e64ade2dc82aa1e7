include_guard(GLOBAL)
# Windows programs of the test build, made by the mingw-w64 cross compiler from sources
# that include only Win32 and the standard library.

find_program(KALIRO_MINGW_CXX x86_64-w64-mingw32-g++-posix REQUIRED)

# kaliro_mingw_program(<output file> [SHARED] [UNICODE] SOURCES <files...>
#                      [DEFINES <names...>] [LINK <arguments...>] [DEPENDS <files...>]
#                      [BYPRODUCTS <files...>] COMMENT <what it is>)
# One compiler run per source, so that the build runs them side by side (one run over
# every source of the host's program took 91 s), each writing the headers it read into
# a depfile; then one link, statically (a DLL with SHARED). UNICODE builds against the
# wide-character Win32 entry points with a wmain/wWinMain entry (-municode). LINK
# arguments follow the objects (libraries, resource objects, linker options); DEPENDS
# names the files among them that the build makes.
function(kaliro_mingw_program output)
  cmake_parse_arguments(ARG "SHARED;UNICODE" "COMMENT" "SOURCES;DEFINES;LINK;DEPENDS;BYPRODUCTS" ${ARGN})
  set(flags -std=c++20 -O1 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR})
  foreach(define IN LISTS ARG_DEFINES)
    list(APPEND flags -D${define})
  endforeach()
  set(kind)
  if(ARG_UNICODE)
    list(APPEND flags -municode)
    set(kind -municode)
  endif()
  if(ARG_SHARED)
    list(APPEND kind -shared)
  endif()
  get_filename_component(program ${output} NAME_WE)
  get_filename_component(out_dir ${output} DIRECTORY)
  set(objects_dir ${CMAKE_BINARY_DIR}/windows/objects/${program})
  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(REGEX REPLACE "[/.]" "_" object_name ${relative})
    set(object ${objects_dir}/${object_name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${objects_dir}
      COMMAND ${KALIRO_MINGW_CXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Cross-compiling ${relative} for Windows (${program})")
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    BYPRODUCTS ${ARG_BYPRODUCTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${KALIRO_MINGW_CXX} ${kind} -static ${objects} ${ARG_LINK} -o ${output}
    DEPENDS ${objects} ${ARG_DEPENDS}
    COMMENT "Linking ${ARG_COMMENT}")
endfunction()
