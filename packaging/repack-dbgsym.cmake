# Run by CPack after the .deb generator (CPACK_POST_BUILD_SCRIPTS). Its
# -dbgsym package lists absolute staging paths in md5sums and has no
# documentation folder: this rebuilds it the way Debian's own debug symbol
# packages are made, with relative md5sums, the symbols not executable and
# /usr/share/doc/<name>-dbgsym linking to the program's documentation.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.ddeb$")
        continue()
    endif()
    get_filename_component(name "${package}" NAME_WE)
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack-${name}")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(STRINGS "${tree}/DEBIAN/control" package_line REGEX "^Package: ")
    string(REGEX REPLACE "^Package: " "" dbgsym_name "${package_line}")
    string(REGEX REPLACE "-dbgsym$" "" main_name "${dbgsym_name}")

    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${main_name}" "${tree}/usr/share/doc/${dbgsym_name}" SYMBOLIC)

    file(GLOB_RECURSE symbols RELATIVE "${tree}" "${tree}/usr/lib/debug/*")
    set(sums "")
    foreach(file IN LISTS symbols)
        file(CHMOD "${tree}/${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(MD5 "${tree}/${file}" sum)
        string(APPEND sums "${sum}  ${file}\n")
    endforeach()
    file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")

    file(REMOVE "${package}")
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group --build "${tree}" "${package}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
