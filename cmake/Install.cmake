# What `cmake --install` puts where on Linux, and the Debian package made
# of it (`cpack -G DEB`, scripts/package):
#   libexec/xscreensaver/quellmoor        the XScreenSaver hack, carrying the demo lake and its sounds
#   bin/quellmoor                         a link to the hack: the saver by its own name
#   libexec/quellmoor/quellmoor-engine    the bare program, to append a scene of one's own to
#   share/xscreensaver/config/quellmoor.xml  its settings for XScreenSaver (platform/sdl)
#   bin/qxscene                           the scene tool (tools/qxscene)
#   share/quellmoor/studio/               the studio's page and WebAssembly engine (QX_INSTALL_STUDIO_SITE)
#   share/quellmoor/quellmoor-engine.scr  the bare Windows engine (QX_INSTALL_SCR_ENGINE)
#   share/quellmoor/scenes/               the demo scenes and their sounds
#   share/applications, share/metainfo, share/icons  the studio's desktop entry, AppStream data, icon
#   share/man/man1/quellmoor.1.gz, qxscene.1.gz
#   share/doc/quellmoor/copyright, changelog.gz
# qxscene finds the studio and the engines under the prefix it is
# installed in, so none of these paths is compiled into it.
include(GNUInstallDirs)

# The studio's page (scripts/build-wasm) and the Windows engine
# (scripts/build-win32) come from their own builds; scripts/package names
# them. Left empty, the installation goes without them.
set(QX_INSTALL_STUDIO_SITE "" CACHE PATH "The studio's site folder to install (scripts/build-wasm's build/studio/site)")
set(QX_INSTALL_SCR_ENGINE "" CACHE FILEPATH
    "The bare Windows engine to install (scripts/build-win32's build/win32/scr/quellmoor-engine.scr)")
foreach(input QX_INSTALL_STUDIO_SITE QX_INSTALL_SCR_ENGINE)
  if(${input})
    get_filename_component(${input} ${${input}} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    if(NOT EXISTS ${${input}})
      message(FATAL_ERROR "${input}: ${${input}} does not exist")
    endif()
  endif()
endforeach()

set(QX_INSTALL_DIR ${CMAKE_BINARY_DIR}/install-files)
set(QX_LAKE_PROGRAM ${QX_INSTALL_DIR}/quellmoor)
set(QX_ENGINE_PROGRAM ${QX_INSTALL_DIR}/quellmoor-engine)

# The engine is stripped before the scene is appended: stripping rewrites
# the file and would drop the package behind it. qxscene demo packs the lake
# with its sounds in their slots' order.
set(QX_PACKED_DEMO_DIR ${QX_INSTALL_DIR}/packed-demo)
add_custom_command(
  OUTPUT ${QX_LAKE_PROGRAM} ${QX_ENGINE_PROGRAM}
  COMMAND ${CMAKE_STRIP} --remove-section=.comment -o ${QX_ENGINE_PROGRAM} $<TARGET_FILE:quellmoor>
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QX_LAKE_PROGRAM} ${QX_PACKED_DEMO_DIR}
  COMMAND qxscene demo ${QX_PACKED_DEMO_DIR} --pack ${QX_ENGINE_PROGRAM}
  COMMAND ${CMAKE_COMMAND} -E copy ${QX_PACKED_DEMO_DIR}/demo ${QX_LAKE_PROGRAM}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${QX_PACKED_DEMO_DIR}
  DEPENDS quellmoor qxscene
  COMMENT "Appending the demo lake and its sounds to the hack"
  VERBATIM)

# Manual pages and the package's documents, their version filled in,
# compressed without a time stamp so that every build makes the same bytes.
set(VERSION ${PROJECT_VERSION})
set(QX_COMPRESSED_DOCS)
foreach(document docs/man/quellmoor.1 docs/man/qxscene.1 docs/debian/changelog)
  get_filename_component(name ${document} NAME)
  configure_file(${document} ${QX_INSTALL_DIR}/${name} @ONLY)
  add_custom_command(
    OUTPUT ${QX_INSTALL_DIR}/${name}.gz
    COMMAND gzip -9nf -k ${QX_INSTALL_DIR}/${name}
    DEPENDS ${QX_INSTALL_DIR}/${name}
    VERBATIM)
  list(APPEND QX_COMPRESSED_DOCS ${QX_INSTALL_DIR}/${name}.gz)
endforeach()
configure_file(docs/desktop/org.example.quellmoor.studio.metainfo.xml ${QX_INSTALL_DIR}/org.example.quellmoor.studio.metainfo.xml @ONLY)
# /usr/bin/quellmoor is the hack itself, by a relative link.
file(RELATIVE_PATH QX_SAVER_LINK_TARGET ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/quellmoor)
file(MAKE_DIRECTORY ${QX_INSTALL_DIR}/bin-link)
file(CREATE_LINK ${QX_SAVER_LINK_TARGET} ${QX_INSTALL_DIR}/bin-link/quellmoor SYMBOLIC)
add_custom_target(install_files ALL DEPENDS ${QX_LAKE_PROGRAM} ${QX_ENGINE_PROGRAM} ${QX_COMPRESSED_DOCS} demo_scenes)

install(PROGRAMS ${QX_LAKE_PROGRAM} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${QX_INSTALL_DIR}/bin-link/quellmoor DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${QX_ENGINE_PROGRAM} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quellmoor)
if(QX_INSTALL_STUDIO_SITE)
  install(DIRECTORY ${QX_INSTALL_STUDIO_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quellmoor/studio
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    PATTERN README.md EXCLUDE)
endif()
if(QX_INSTALL_SCR_ENGINE)
  install(FILES ${QX_INSTALL_SCR_ENGINE} DESTINATION ${CMAKE_INSTALL_DATADIR}/quellmoor RENAME quellmoor-engine.scr)
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quellmoor/scenes
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/org.example.quellmoor.studio.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QX_INSTALL_DIR}/org.example.quellmoor.studio.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/docs/desktop/quellmoor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${QX_INSTALL_DIR}/quellmoor.1.gz ${QX_INSTALL_DIR}/qxscene.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/docs/debian/copyright ${QX_INSTALL_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quellmoor)

# --- the Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quellmoor developers <quellmoor@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "water screen saver: a photo whose lakes and rivers move in waves")
set(CPACK_PACKAGE_DESCRIPTION "Quellmoor animates a photo in which up to four areas are water, each
moving in travelling waves, with snow or rain and ambient sounds when the
scene has them. The package installs it as an XScreenSaver hack showing
the built-in demo lake (also run as quellmoor), the demo scenes, and
qxscene, the tool that builds scenes from photos and masks and appends
them to the saver, with the scene studio: a page in the browser that
makes scenes and exports them as Linux and Windows screen savers.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends: from the shared libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the studio in the browser (the desktop entry, qxscene studio --open).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver, xdg-utils")
# Strips the installed targets (qxscene); the two saver programs are
# stripped above, before the scene is appended.
set(CPACK_STRIP_FILES ON)
include(CPack)
