# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the tree is installed where it
# is packed from, for each installer: every program in it (zclient.exe and
# QtWebEngineProcess.exe) is signed before it goes into the installer.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
if(NOT programs)
    message(FATAL_ERROR "No program to sign in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(COMMAND "${CPACK_ZCLIENT_PWSH}" -NoProfile -NonInteractive
                        -File "${CPACK_ZCLIENT_SIGN_SCRIPT}" ${programs}
                RESULT_VARIABLE signed)
if(NOT signed EQUAL 0)
    message(FATAL_ERROR "Signing the programs ended with ${signed}")
endif()
