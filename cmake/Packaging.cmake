# What a Debian package holds beside the program, its resources, icon and desktop entry: the AppStream
# metainfo, the man page, and the changelog and copyright that Debian asks of every package (lintian
# finds nothing to override; an override added here would say why in its own comment). `make package`
# builds the package from the release build with CPack, whose DEB generator runs dpkg-shlibdeps on the
# program.
set(FW_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(FW_PACKAGE_MAINTAINER "Lumatrope developers <maintainers@lumatrope.app>")
set(FW_PACKAGE_OUT ${CMAKE_BINARY_DIR}/packaging)

# The release notes the program shows are also the metainfo's releases and the package's changelog,
# newest first.
# One bullet of Debian's changelog, folded by words at 78 columns with the continuation under its text.
# A semicolon would split CMake's lists: it travels as a placeholder.
function(fw_changelog_bullet out text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REGEX MATCHALL "[^ ]+" words "${text}")
  set(lines "")
  set(current "")
  foreach(word IN LISTS words)
    string(LENGTH "${current} ${word}" length)
    if(current STREQUAL "")
      set(current "  * ${word}")
    elseif(length GREATER 78)
      string(APPEND lines "${current}\n")
      set(current "    ${word}")
    else()
      string(APPEND current " ${word}")
    endif()
  endforeach()
  string(APPEND lines "${current}\n")
  string(REPLACE "<semicolon>" ";" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

file(GLOB release_note_files ${CMAKE_SOURCE_DIR}/Resources/ReleaseNotes/*.json)
set(releases "")
foreach(notes_file IN LISTS release_note_files)
  file(READ ${notes_file} notes)
  string(JSON version GET "${notes}" version)
  string(JSON date GET "${notes}" date)
  set(items "")
  set(changes "")
  foreach(group new fixed)
    string(JSON count LENGTH "${notes}" ${group})
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON title GET "${notes}" ${group} ${i} title)
        string(JSON detail GET "${notes}" ${group} ${i} detail)
        set(line "${title}: ${detail}")
        fw_changelog_bullet(bullet "${line}")
        string(APPEND changes "${bullet}")
        string(REPLACE "&" "&amp;" line "${line}")
        string(REPLACE "<" "&lt;" line "${line}")
        string(REPLACE ">" "&gt;" line "${line}")
        string(APPEND items "          <li>${line}</li>\n")
      endforeach()
    endif()
  endforeach()
  list(APPEND releases "${version}")
  set(release_date_${version} "${date}")
  set(release_items_${version} "${items}")
  set(release_changes_${version} "${changes}")
endforeach()
list(SORT releases COMPARE NATURAL ORDER DESCENDING)

set(FW_METAINFO_RELEASES "")
set(changelog "")
foreach(version IN LISTS releases)
  string(APPEND FW_METAINFO_RELEASES "    <release version=\"${version}\" date=\"${release_date_${version}}\">
      <description>
        <ul>
${release_items_${version}}        </ul>
      </description>
    </release>
")
  # Debian's changelog format, dated by the release notes, never by the build's clock.
  execute_process(COMMAND date -u -R -d "${release_date_${version}} 12:00:00"
    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND changelog
    "lumatrope (${version}) unstable; urgency=medium\n\n${release_changes_${version}}\n -- ${FW_PACKAGE_MAINTAINER}  ${stamp}\n\n")
endforeach()
string(STRIP "${changelog}" changelog)

configure_file(${FW_PACKAGING_DIR}/com.quillmoor.lumatrope.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/share/metainfo/com.quillmoor.lumatrope.metainfo.xml @ONLY)
file(CONFIGURE OUTPUT ${FW_PACKAGE_OUT}/changelog CONTENT "${changelog}\n" @ONLY)

# Debian wants its documentation compressed with no name or time stamp in the gzip header.
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${FW_PACKAGE_OUT}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${FW_PACKAGE_OUT}/changelog
  DEPENDS ${FW_PACKAGE_OUT}/changelog
  VERBATIM)
configure_file(${FW_PACKAGING_DIR}/lumatrope.1.in ${FW_PACKAGE_OUT}/lumatrope.1 @ONLY)
add_custom_command(OUTPUT ${FW_PACKAGE_OUT}/lumatrope.1.gz
  COMMAND ${GZIP_PROGRAM} -9nkf ${FW_PACKAGE_OUT}/lumatrope.1
  DEPENDS ${FW_PACKAGE_OUT}/lumatrope.1
  VERBATIM)
add_custom_target(package-documents ALL DEPENDS ${FW_PACKAGE_OUT}/changelog.gz ${FW_PACKAGE_OUT}/lumatrope.1.gz)

install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/com.quillmoor.lumatrope.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${FW_PACKAGE_OUT}/lumatrope.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${FW_PACKAGE_OUT}/changelog.gz ${FW_PACKAGING_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumatrope)

# Libraries the program loads when a feature is first used (dlopen): dpkg-shlibdeps cannot see them in
# the binary, so their packages are looked up from the very files the build compiled against.
function(fw_package_of_library out library)
  find_library(path NAMES ${library} NO_CACHE REQUIRED)
  file(REAL_PATH ${path} real)
  execute_process(COMMAND dpkg-query -S ${real} OUTPUT_VARIABLE owner RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "No Debian package holds ${real}, which the program loads at run time")
  endif()
  string(REGEX REPLACE ":.*" "" owner "${owner}")
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

set(late_depends "")
foreach(library avcodec avformat avutil swscale swresample avdevice tesseract heif crypto)
  fw_package_of_library(package ${library})
  list(APPEND late_depends ${package})
endforeach()
set(late_recommends "")
foreach(library pocketsphinx sphinxbase)
  fw_package_of_library(package ${library})
  list(APPEND late_recommends ${package})
endforeach()
list(REMOVE_DUPLICATES late_depends)
list(JOIN late_depends ", " late_depends)
list(JOIN late_recommends ", " late_recommends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumatrope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FW_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://lumatrope.app)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screenshot and screen recording tool with a library")
# The extended description alone: CPack puts the summary above it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lumatrope takes screenshots and screen recordings from the tray and keeps
every capture in its own library, with the text it shows recognised. Right
after a capture it can copy, save, annotate, pin or show it as a card.

Every action can also be run as a command (lumatrope --capture-area and
others), to be bound to a key in the desktop's keyboard settings.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${late_depends}")
# Helpers a user may do without: English data for recognised text, the speech model of dictation (with
# its libraries), the desktop portal, the desktop's opener for search results and folders.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "tesseract-ocr-eng, pocketsphinx-en-us, ${late_recommends}, xdg-desktop-portal, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
