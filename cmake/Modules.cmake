# One library per module; sources are found by glob so that adding a file needs no edit here.
function(fw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wcast-align -Wformat=2 -Wimplicit-fallthrough -Werror)
  if(FW_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Shared modules keep the debug build small: sixty test programs would otherwise each carry their own copy
# of every module and its debug information.
set(FW_MODULE_TYPE STATIC CACHE STRING "How the modules are built: STATIC or SHARED")

function(fw_add_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.cpp
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.h
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.qrc)
  if(NOT sources MATCHES "\\.cpp")
    # A module that has no sources yet still has to be a library others can link.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/empty_${name}.cpp CONTENT "// ${name} has no sources yet.\n")
    list(APPEND sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
  endif()
  add_library(${name} ${FW_MODULE_TYPE} ${sources})
  # Each module's include root holds a link to its own folder and nothing else, so that a module sees
  # its own headers and those of the modules it links, and an include of a higher module fails to build.
  set(include_root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${include_root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/Sources/${name} ${include_root}/${name} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${include_root})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} Threads::Threads PRIVATE ${ARG_PRIVATE_LIBS})
  fw_warnings(${name})
  # A header that the glob finds after the first build does not make Ninja rerun moc by itself:
  # when the file list changes, drop the moc step's output stamp so that it runs again.
  string(SHA1 list_hash "${sources}")
  set(list_stamp ${CMAKE_BINARY_DIR}/CMakeFiles/${name}_sources.sha1)
  set(old_hash "")
  if(EXISTS ${list_stamp})
    file(READ ${list_stamp} old_hash)
  endif()
  if(NOT old_hash STREQUAL list_hash)
    file(REMOVE ${CMAKE_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${list_stamp} ${list_hash})
  endif()
  if(FW_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()
