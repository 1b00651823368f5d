# The program's icon in the hicolor theme (the SVG as drawn and PNGs rendered from it at the sizes
# desktops look for) and its desktop entry, laid out in the build tree under share/ as an install has
# them.
set(FW_APP_ICON_SVG ${CMAKE_SOURCE_DIR}/Resources/AppIcon/lumatrope.svg)
set(FW_ICON_THEME_DIR ${CMAKE_BINARY_DIR}/share/icons/hicolor)
set(FW_APP_ICON_SIZES 16 22 24 32 48 64 128 256)

# A build tool: plain warnings, no sanitizers (it runs during the build, outside the tests' settings).
add_executable(render-app-icon ${CMAKE_SOURCE_DIR}/cmake/RenderAppIcon.cpp)
target_link_libraries(render-app-icon PRIVATE Qt6::Gui Qt6::Svg)
target_compile_options(render-app-icon PRIVATE -Wall -Wextra -Wpedantic -Werror)

set(icon_files ${FW_ICON_THEME_DIR}/scalable/apps/lumatrope.svg)
add_custom_command(OUTPUT ${FW_ICON_THEME_DIR}/scalable/apps/lumatrope.svg
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FW_ICON_THEME_DIR}/scalable/apps
  COMMAND ${CMAKE_COMMAND} -E copy ${FW_APP_ICON_SVG} ${FW_ICON_THEME_DIR}/scalable/apps/lumatrope.svg
  DEPENDS ${FW_APP_ICON_SVG}
  VERBATIM)
foreach(size IN LISTS FW_APP_ICON_SIZES)
  set(png ${FW_ICON_THEME_DIR}/${size}x${size}/apps/lumatrope.png)
  add_custom_command(OUTPUT ${png}
    COMMAND render-app-icon ${FW_APP_ICON_SVG} ${size} ${png}
    DEPENDS render-app-icon ${FW_APP_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND icon_files ${png})
endforeach()

# The entry of a package install; scripts/install-user-copy writes its own, naming the same icon and
# the same actions. Each desktop action (the launcher's own menu) runs one of the program's
# command-line actions, which the running program carries out.
set(FW_DESKTOP_ACTIONS
  "capture-area|Capture Area"
  "capture-screen|Capture Full Screen"
  "capture-text|Capture Text"
  "record|Record Screen"
  "all-in-one|All in One")
set(action_ids "")
set(action_groups "")
foreach(row IN LISTS FW_DESKTOP_ACTIONS)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 option)
  list(GET row 1 title)
  string(APPEND action_ids "${option};")
  string(APPEND action_groups "\n[Desktop Action ${option}]\nName=${title}\nExec=lumatrope --${option}\n")
endforeach()
set(FW_DESKTOP_ENTRY ${CMAKE_BINARY_DIR}/share/applications/lumatrope.desktop)
file(CONFIGURE OUTPUT ${FW_DESKTOP_ENTRY} CONTENT "[Desktop Entry]
Type=Application
Name=Lumatrope
GenericName=Screenshot Tool
Comment=Screenshots and screen recordings
Keywords=screenshot;screen recording;screencast;capture;OCR;
Exec=lumatrope %F
Icon=lumatrope
Terminal=false
Categories=Graphics;
Actions=${action_ids}
${action_groups}" @ONLY)

add_custom_target(app-icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/icons DESTINATION ${CMAKE_INSTALL_DATADIR})
install(FILES ${FW_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
