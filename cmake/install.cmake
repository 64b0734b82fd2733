# Installation and the Debian package.
#
# What a user installs: the catalogue SARNOVAX and the data-file tool zvl
# (bin), the shared runtime (libtsrun_core, and libtsrun_window for the
# windows on Qt) and driver libTSZVL32 with their SONAMEs
# (lib), the headers a program needs to embed the driver (include/sarnovax),
# a pkg-config file and a CMake package config for such programs, the
# desktop entry, the icon in the hicolor theme (SVG, and PNGs from 16 to 256
# pixels rendered from the same SVG at build time), the AppStream metainfo,
# the German translation and the two manual pages. `cpack -G DEB` in the
# build folder makes the .deb of all of it.
include(GNUInstallDirs)

set(ZV_DIST ${PROJECT_SOURCE_DIR}/dist)
set(ZV_APP_ID org.sarnovax.Sarnovax)

# Installed programs find their libraries next to them ($ORIGIN/../lib...),
# so an install under any prefix runs without LD_LIBRARY_PATH; the build
# tree keeps its own RPATH.
# A build without the Qt parts (-DZV_GUI=OFF) installs what it has.
set(ZV_PROGRAMS zvl)
set(ZV_LIBRARIES tsrun_core TSZVL32)
if(TARGET SARNOVAX)
  list(PREPEND ZV_PROGRAMS SARNOVAX)
  list(APPEND ZV_LIBRARIES tsrun_window)
endif()
file(RELATIVE_PATH ZV_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(${ZV_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${ZV_BIN_TO_LIB}")
set_target_properties(${ZV_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN"
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

# tsrun.h and the group headers it includes.
set(ZV_PUBLIC_HEADERS
  ${PROJECT_SOURCE_DIR}/driver/zarvelin.h
  ${PROJECT_SOURCE_DIR}/host/window/tsrun.h
  ${PROJECT_SOURCE_DIR}/host/window/tsrun_window.h
  ${PROJECT_SOURCE_DIR}/host/window/tsrun_desktop.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_driver.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_os_open.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_text.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_expr.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_threads.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_settings.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_lists.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_picture.h
  ${PROJECT_SOURCE_DIR}/host/runtime/tsrun_file_statements.h)

install(TARGETS ${ZV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${ZV_LIBRARIES} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${ZV_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sarnovax)

# Programs that embed the driver: pkg-config --cflags --libs sarnovax, or
# find_package(Sarnovax) and link Sarnovax::TSZVL32 / Sarnovax::tsrun. Both
# find the files relative to themselves, so the package (under /usr) and an
# install under any other prefix describe themselves alike.
file(RELATIVE_PATH ZV_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${ZV_DIST}/sarnovax.pc.in ${PROJECT_BINARY_DIR}/sarnovax.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/sarnovax.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
include(CMakePackageConfigHelpers)
set(ZV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Sarnovax)
configure_package_config_file(${ZV_DIST}/SarnovaxConfig.cmake.in ${PROJECT_BINARY_DIR}/SarnovaxConfig.cmake
  INSTALL_DESTINATION ${ZV_CMAKE_DIR} PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/SarnovaxConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/SarnovaxConfig.cmake ${PROJECT_BINARY_DIR}/SarnovaxConfigVersion.cmake
  DESTINATION ${ZV_CMAKE_DIR})

# Desktop entry, metainfo, manual pages.
install(FILES ${ZV_DIST}/${ZV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${ZV_DIST}/${ZV_APP_ID}.metainfo.xml ${PROJECT_BINARY_DIR}/${ZV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${ZV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Manual pages are installed compressed, as man finds them.
configure_file(${ZV_DIST}/SARNOVAX.1 ${PROJECT_BINARY_DIR}/man/SARNOVAX.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/docs/zvl.1 ${PROJECT_BINARY_DIR}/man/zvl.1 COPYONLY)
set(ZV_MAN_PAGES)
foreach(page SARNOVAX.1 zvl.1)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND ZV_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${ZV_MAN_PAGES})
install(FILES ${ZV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon: the SVG as it is, the PNG sizes rendered from it.
set(ZV_ICON_SVG ${ZV_DIST}/icons/sarnovax.svg)
install(FILES ${ZV_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${ZV_APP_ID}.svg)
find_program(ZV_RSVG_CONVERT rsvg-convert)
if(ZV_RSVG_CONVERT)
  set(ZV_ICON_PNGS)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/icons/${size}/${ZV_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}
      COMMAND ${ZV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ZV_ICON_SVG}
      DEPENDS ${ZV_ICON_SVG} VERBATIM)
    list(APPEND ZV_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${ZV_ICON_PNGS})
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): the PNG icons are not built")
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sarnovax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sarnovax")
set(CPACK_PACKAGE_CONTACT "Sarnovax maintainers <maintainers@sarnovax.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "catalogue of a preacher's sermons")
set(CPACK_PACKAGE_DESCRIPTION "Sarnovax keeps a preacher's sermons with their dates, occasions, themes,\nBible passages, books used and comments. It includes the ZARVELIN data-file\ndriver (libTSZVL32), its runtime (libtsrun_core, libtsrun_window) and the zvl command-line tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://sarnovax.org")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/host/runtime ${PROJECT_BINARY_DIR}/host/window ${PROJECT_BINARY_DIR}/driver)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The libraries' cache is refreshed by dpkg's ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${ZV_DIST}/triggers)
include(CPack)

# The package check (scripts/check_package.sh) in the normal build's suite.
if(ZV_TESTS AND NOT ZV_SANITIZE AND TARGET SARNOVAX)
  add_test(NAME Package.DebInstallsAndStarts
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_package.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(Package.DebInstallsAndStarts PROPERTIES LABELS package TIMEOUT 300)
endif()
