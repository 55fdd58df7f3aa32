# Desktop integration and packaging: where `cmake --install` puts the program, its
# launcher, its icon and its AppStream data, and the Debian package CPack makes of them.

include(GNUInstallDirs)

set(QUILL_APP_ID "io.github.quillbook.Quillbook")
set(QUILL_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
set(QUILL_ICON_SVG ${PROJECT_SOURCE_DIR}/resources/icons/quillbook.svg)

install(TARGETS quillbook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILL_DESKTOP_DIR}/${QUILL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUILL_DESKTOP_DIR}/${QUILL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The type of ".qbk" logs. On a Debian system the MIME and launcher databases are
# rebuilt by the file triggers of shared-mime-info and desktop-file-utils when the
# package puts files into, or takes them out of, these two folders.
install(FILES ${QUILL_DESKTOP_DIR}/${QUILL_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The icon theme gets the SVG as its scalable size and, for desktops and panels that
# only take bitmaps, PNGs rendered from the same SVG by the same Qt the program uses.
add_executable(quill_svg2png tools/svg2png.cpp)
target_link_libraries(quill_svg2png PRIVATE Qt6::Gui Qt6::Svg)

set(QUILL_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/${QUILL_APP_ID}.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND quill_svg2png ${QUILL_ICON_SVG} ${size} ${png}
        DEPENDS quill_svg2png ${QUILL_ICON_SVG}
        COMMENT "Rendering the ${size}x${size} application icon"
        VERBATIM)
    list(APPEND QUILL_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(quill_icons ALL DEPENDS ${QUILL_ICON_PNGS})
install(FILES ${QUILL_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${QUILL_APP_ID}.svg)

# Debian package. The shared libraries' packages come from dpkg-shlibdeps; what the
# program loads only at run time is named here: Qt's SVG plugins (the toolbar images
# and the window icon are SVG), the Japanese texts of Qt's standard dialogs and
# buttons, and IPAGothic for the whole window, whose half-width digits keep the
# layout's widths (a proportional Gothic cuts the last digit of a date).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillbook")
set(CPACK_PACKAGE_CONTACT "Quillbook developers <quillbook@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small log book for short dated notes (Japanese UI)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, qt6-translations-l10n, fonts-ipafont-gothic")
# A UTF-8 log may hold kanji beyond the Basic Multilingual Plane (𠮷), which IPA Gothic
# lacks; the grid draws them from Noto Sans Mono CJK JP.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, fonts-noto-cjk")
# The summary above is the synopsis line; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillbook keeps a running log of short notes in a small window: each row of
its grid holds a date-and-time stamp, a log text and a memo. Logs are saved
as comma-separated Shift-JIS text files and can be exported as aligned plain
text or as HTML table rows, to a file or to the clipboard. The whole user
interface is Japanese.")
include(CPack)
