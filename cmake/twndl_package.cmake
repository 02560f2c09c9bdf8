# The Debian package: install rules that put every format where the system's hosts look for it, for every user,
# and CPack's DEB generator, which makes twndl_VERSION_ARCH.deb from them (tools/package.sh runs it). CPack, not a
# debian/ folder: the package is made from the Release build this project already has, in seconds, with the same
# rules a `cmake --install` uses, and CPack runs dpkg-shlibdeps for the dependencies.

set(twndl_package_resources ${CMAKE_SOURCE_DIR}/resources/package)
get_target_property(twndl_vst3_bundle TWNDL_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(twndl_lv2_bundle TWNDL_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(twndl_standalone TWNDL_Standalone JUCE_PLUGIN_ARTEFACT_FILE)

# The plug-ins, where hosts look for system-wide ones.
install(FILES $<TARGET_FILE:TWNDL_CLAP> DESTINATION lib/clap)
install(DIRECTORY ${twndl_vst3_bundle} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${twndl_lv2_bundle} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The sounds as VST3 presets, where VST3 hosts look for system-wide presets of this plug-in.
install(DIRECTORY ${CMAKE_BINARY_DIR}/vst3presets/ DESTINATION share/vst3/presets/fernlight/TWNDL)

# The application and the renderer, named in lower case as Debian's executables are.
install(PROGRAMS ${twndl_standalone} DESTINATION bin RENAME twndl)
install(TARGETS twndl-render RUNTIME DESTINATION bin)

# The application's menu entry, icon and manual pages, and the package's own documents.
install(FILES ${twndl_package_resources}/twndl.desktop DESTINATION share/applications)
install(FILES ${twndl_package_resources}/twndl.png DESTINATION share/icons/hicolor/256x256/apps)
foreach(page twndl twndl-render)
    set(compressed ${CMAKE_BINARY_DIR}/package/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
        COMMAND gzip -9n -c ${twndl_package_resources}/${page}.1 > ${compressed}
        DEPENDS ${twndl_package_resources}/${page}.1
        VERBATIM)
    list(APPEND twndl_package_files ${compressed})
    install(FILES ${compressed} DESTINATION share/man/man1)
endforeach()
set(twndl_changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${twndl_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
    COMMAND gzip -9n -c ${twndl_package_resources}/changelog > ${twndl_changelog}
    DEPENDS ${twndl_package_resources}/changelog
    VERBATIM)
add_custom_target(twndl_package_files ALL DEPENDS ${twndl_package_files} ${twndl_changelog})
install(FILES ${twndl_changelog} ${twndl_package_resources}/copyright DESTINATION share/doc/twndl)

# CPack strips only what it installs as targets; the plug-ins and the application come as built files, so they are
# stripped here, in the staging root, as Debian strips its own (comments and notes out, symbols nobody links to).
install(CODE [[
    file(GLOB_RECURSE twndl_binaries
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/clap/*.clap"
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/vst3/TWNDL.vst3/*.so"
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/lv2/TWNDL.lv2/*.so")
    list(APPEND twndl_binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/twndl" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/twndl-render")
    foreach(binary IN LISTS twndl_binaries)
        execute_process(COMMAND strip --remove-section=.comment --remove-section=.note --strip-unneeded "${binary}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME twndl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "fernlight <packages@fernlight.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "creative feedback delay (CLAP, VST3 and LV2 plug-ins, application)")
# The long description; CPack puts the summary before it and formats it for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "TWNDL repeats the sound 20 ms to 6 s later, and every repeat runs again
through a conditioning chain, a gate-and-harmonics stage, a pitch shifter
and a lowpass, so the echoes evolve. Tempo sync, LFO modulation, ping-pong,
reverse, hold and 2x oversampling complete it; forty-one designed sounds
come with it.

This package installs the plug-in for every user in the folders where CLAP,
VST3 and LV2 hosts look, the application (twndl) with a menu entry, and
twndl-render, which renders sound files through the delay.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://fernlight.audio/plugins/TWNDL")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)
include(CPack)
