# Run at install time, after Qt's deploy script. Qt's deploy script runs
# windeployqt in the install root with "--dir .", so the WebEngine process
# lands there, while the program and its qt.conf (Prefix = ..) are in
# zclient_bindir. The engine looks for the process in qt.conf's
# LibraryExecutables, which on Windows is bin beside the program; its
# resources (resources\) and locales (translations\qtwebengine_locales) are
# found from the prefix and stay where windeployqt put them.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(process "${root}/${zclient_bindir}/QtWebEngineProcess.exe")
if(EXISTS "${root}/QtWebEngineProcess.exe" AND NOT "${root}/QtWebEngineProcess.exe" STREQUAL "${process}")
    message(STATUS "Moving QtWebEngineProcess.exe to ${process}")
    file(REMOVE "${process}")
    file(RENAME "${root}/QtWebEngineProcess.exe" "${process}")
endif()
if(NOT EXISTS "${process}")
    message(FATAL_ERROR "The WebEngine process is not at ${process}: the installed client would abort")
endif()
