# What `cmake --install` puts under the prefix, the same files the Debian
# packages ship (debian/*.install take them from there): the programs, their
# manual pages, and the window's desktop entry and icon. The door's system
# files (sshd, limits, timer) are the package's: debian/.
set(zorv_man ${PROJECT_SOURCE_DIR}/docs/man)

install(TARGETS zorvapp zorvapp-inbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The door is what sshd and the operator's timer run, not a user's command.
install(TARGETS zorvapp-door RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${zorv_man}/zorvapp.1 ${zorv_man}/zorvapp-inbox.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${zorv_man}/zorvapp-door.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)

if(TARGET zorvapp-window)
  install(TARGETS zorvapp-window RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${zorv_man}/zorvapp-window.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Its desktop entry and icons, each in the icon theme's folder of its
  # size: a PNG's IHDR holds its width and height (big-endian, from byte 16).
  set(window_dir ${PROJECT_SOURCE_DIR}/platform/window)
  install(FILES ${window_dir}/zorvapp-window.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 48 128 256)
    set(png ${window_dir}/zorvapp-window-${size}.png)
    file(READ ${png} png_size OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${png_size} 0 8 png_width)
    string(SUBSTRING ${png_size} 8 8 png_height)
    math(EXPR png_width "0x${png_width}")
    math(EXPR png_height "0x${png_height}")
    if(NOT png_width EQUAL size OR NOT png_height EQUAL size)
      message(FATAL_ERROR "${png} is ${png_width}x${png_height}, not ${size}x${size}")
    endif()
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME zorvapp-window.png)
  endforeach()
endif()
