# Install rules of the library: the shared object with its SONAME link
# (component Runtime), and the header, the development link, the CMake
# package and the pkg-config file (component Development). The stand-in
# platform and the tools install their own components, and only on request,
# so that a plain install gives a host nothing it must not link.
include(CMakePackageConfigHelpers)

set(TUNORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TunoraIphone)
set(TUNORA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS tunora_iphone EXPORT TunoraIphoneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT TunoraIphoneTargets NAMESPACE TunoraIphone:: DESTINATION ${TUNORA_CMAKE_DIR}
  COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TunoraIphoneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TunoraIphoneConfig.cmake INSTALL_DESTINATION ${TUNORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TunoraIphoneConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TunoraIphoneConfig.cmake ${PROJECT_BINARY_DIR}/TunoraIphoneConfigVersion.cmake
  DESTINATION ${TUNORA_CMAKE_DIR} COMPONENT Development)

# tunora_install_pkgconfig(<name> <component>)
#
# Writes <name>.pc from cmake/<name>.pc.in. The paths in it are relative to
# the file's own folder, so the tree still works installed with
# `cmake --install --prefix` somewhere else.
function(tunora_install_pkgconfig name component)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(TUNORA_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  else()
    file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_PREFIX}/${TUNORA_PKGCONFIG_DIR} ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
    set(TUNORA_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
  endif()
  foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
      set(TUNORA_PC_${dir} ${CMAKE_INSTALL_${dir}})
    else()
      set(TUNORA_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${name}.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${TUNORA_PKGCONFIG_DIR} COMPONENT ${component}
    ${ARGN})
endfunction()

tunora_install_pkgconfig(tunora_iphone Development)

# tunora_install_program(target component): installs a program of the tree
# into the bin folder, finding its libraries in the prefix's library folder.
# Not install(TARGETS) with INSTALL_RPATH: CMake would then pad the build
# tree's RUNPATH with an empty entry, which searches the current folder.
function(tunora_install_program target component)
  install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
    EXCLUDE_FROM_ALL)
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
  install(CODE "file(RPATH_SET FILE \"${installed}\" NEW_RPATH \"\\\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}\")"
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
