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

function(fw_add_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.cpp
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.h
    ${CMAKE_SOURCE_DIR}/Sources/${name}/*.qrc)
  if(NOT sources MATCHES "\\.cpp")
    # A module that has no sources yet still has to be a library others can link.
    file(WRITE ${CMAKE_BINARY_DIR}/empty_${name}.cpp "// ${name} has no sources yet.\n")
    list(APPEND sources ${CMAKE_BINARY_DIR}/empty_${name}.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/Sources)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} Threads::Threads PRIVATE ${ARG_PRIVATE_LIBS})
  fw_warnings(${name})
  if(FW_SANITIZE)
    target_link_options(${name} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()
