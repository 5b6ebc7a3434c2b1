# The launcher, the metainfo and the Debian package. The launcher and the
# metainfo are checked as they are in the source tree; the package is made by
# CPack from this build tree, with the player as built here.

set(VELMO_DESKTOP_FILE ${PROJECT_SOURCE_DIR}/share/applications/io.github.velmo.Velmo.desktop)
set(VELMO_METAINFO ${PROJECT_SOURCE_DIR}/share/metainfo/io.github.velmo.Velmo.metainfo.xml)
set(VELMO_DESKTOP_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set(VELMO_DESKTOP_HOME ${CMAKE_CURRENT_BINARY_DIR}/desktop-home)
file(MAKE_DIRECTORY ${VELMO_DESKTOP_HOME})

add_test(NAME DesktopTest.LauncherIsValid
         COMMAND desktop-file-validate ${VELMO_DESKTOP_FILE})
add_test(NAME DesktopTest.MetainfoIsValid
         COMMAND appstreamcli validate --no-net --strict ${VELMO_METAINFO})
add_test(NAME DesktopTest.StartupWMClassIsTheWindows
         COMMAND ${VELMO_DESKTOP_TESTS}/wm_class_test.sh $<TARGET_FILE:velmo-player> ${VELMO_DESKTOP_FILE})
add_test(NAME DesktopTest.LauncherActionsCallThePlayer
         COMMAND dbus-run-session -- ${VELMO_DESKTOP_TESTS}/launcher_actions_test.py ${VELMO_DESKTOP_FILE})
add_test(NAME PackageTest.HoldsThePlayerAndItsDesktopFiles
         COMMAND ${VELMO_DESKTOP_TESTS}/package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})

set(desktop_tests DesktopTest.LauncherIsValid DesktopTest.MetainfoIsValid
    DesktopTest.StartupWMClassIsTheWindows DesktopTest.LauncherActionsCallThePlayer
    PackageTest.HoldsThePlayerAndItsDesktopFiles)
set_tests_properties(${desktop_tests} PROPERTIES
  TIMEOUT 120
  ENVIRONMENT "HOME=${VELMO_DESKTOP_HOME};XDG_CACHE_HOME=${VELMO_DESKTOP_HOME}/cache;XDG_CONFIG_HOME=${VELMO_DESKTOP_HOME}/config;XDG_DATA_HOME=${VELMO_DESKTOP_HOME}/data")
# The validators pass a file with warnings; these files have none.
set_tests_properties(DesktopTest.LauncherIsValid PROPERTIES FAIL_REGULAR_EXPRESSION "(error|warning):")
# The launcher's TryExec looks for the player on PATH.
set_tests_properties(DesktopTest.LauncherActionsCallThePlayer PROPERTIES
  ENVIRONMENT_MODIFICATION "PATH=path_list_prepend:$<TARGET_FILE_DIR:velmo-player>")
