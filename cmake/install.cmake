# What an installation holds: every program defined under src/ (a new one needs no list to be kept
# here) and, on Linux, a desktop entry, an icon and the udev rule for the receiver. `cpack -G DEB`
# in a build folder turns it into a Debian package.
include(GNUInstallDirs)

# Beside each other on Windows, where a program looks for its DLLs and its browser in its own folder.
if(WIN32)
  set(ROVANTA_PROGRAM_DIR .)
else()
  set(ROVANTA_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
endif()

function(rovanta_install_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source ${target} SOURCE_DIR)
    if(type STREQUAL "EXECUTABLE" AND source MATCHES "^${PROJECT_SOURCE_DIR}/src/")
      install(TARGETS ${target} RUNTIME DESTINATION ${ROVANTA_PROGRAM_DIR})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    rovanta_install_programs(${subdir})
  endforeach()
endfunction()
rovanta_install_programs(${PROJECT_SOURCE_DIR})

if(WIN32)
  return()
endif()

install(FILES dist/linux/rovanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/linux/rovanta.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# udev reads /usr/lib/udev/rules.d; a file of the same name in /etc/udev/rules.d overrides it.
install(FILES dist/linux/70-rovanta.rules DESTINATION lib/udev/rules.d)

set(ROVANTA_MAINTAINER "Rovanta developers" CACHE STRING "The Debian package's Maintainer field")
set(CPACK_PACKAGE_NAME rovanta)
set(CPACK_PACKAGE_VENDOR Rovanta)
set(CPACK_PACKAGE_CONTACT "${ROVANTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for GNSS receivers reached through adb and fastboot")
set(CPACK_PACKAGE_DESCRIPTION "Rovanta drives adb and fastboot through an embedded console, follows the \
receiver's connection, runs ready-made device commands, sets the receiver up as an NTRIP rover or \
base, and flashes its firmware partitions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The libraries (Qt, QtKeychain) come from dpkg-shlibdeps; the device tools are run, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adb, fastboot")
# Without a Secret Service the caster password is not remembered.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_GENERATOR DEB)
include(CPack)
