# Release files, made from the programs of this build tree (targets outside ALL; the
# release presets and scripts/release.sh use them):
#   Windows tree: folio_installer (FolioEXE-<version>-setup.exe, NSIS) and
#                 folio_portable_zip (FolioEXE-<version>-portable.zip), in dist/
#   native tree:  folio_deb (folioexe-cli_<version>_<arch>.deb), in dist/
set(FOLIO_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

if(WIN32)
  # uninstall.exe, which the installer puts beside the programs: it runs the installer's own
  # uninstaller (uninstall-core.exe) in place and waits for it (packaging/uninstall/).
  add_executable(folio_uninstall WIN32 ${packaging}/uninstall/uninstall_main.cpp ${packaging}/uninstall/uninstall.rc)
  set_target_properties(folio_uninstall PROPERTIES OUTPUT_NAME uninstall)
  target_include_directories(folio_uninstall PRIVATE ${FOLIO_GENERATED_DIR} ${CMAKE_SOURCE_DIR}/resources)
  target_compile_options(folio_uninstall PRIVATE -Os)
  target_link_options(folio_uninstall PRIVATE -municode -s -Wl,--gc-sections -Wl,--no-insert-timestamp)
  set_source_files_properties(${packaging}/uninstall/uninstall.rc PROPERTIES OBJECT_DEPENDS
    "${FOLIO_VERSION_RC_DEPENDS};${packaging}/uninstall/uninstall.manifest;${CMAKE_SOURCE_DIR}/resources/kesicon.ico")

  # The help file, when the tree builds one, goes into both; without it they are made
  # without it (the packaging script says so).
  set(FOLIO_HELP_CHM ${CMAKE_BINARY_DIR}/Help.chm CACHE FILEPATH "Help.chm shipped with the converter")
  set(FOLIO_HELP_TARGET folio_help CACHE STRING "The target that builds FOLIO_HELP_CHM")
  set(package_command python3 ${packaging}/windows_package.py
    --version ${PROJECT_VERSION}
    --converter $<TARGET_FILE:folioexe> --cli $<TARGET_FILE:folioexe-cli>
    --license ${CMAKE_SOURCE_DIR}/LICENSE --notices ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES
    --icon ${CMAKE_SOURCE_DIR}/resources/kesicon.ico --nsi ${packaging}/folioexe.nsi
    --help-chm ${FOLIO_HELP_CHM})
  set(uninstaller_option --uninstaller $<TARGET_FILE:folio_uninstall>)
  add_custom_target(folio_installer
    COMMAND ${package_command} --stage ${CMAKE_BINARY_DIR}/stage-installer
            --installer ${FOLIO_DIST_DIR}/FolioEXE-${PROJECT_VERSION}-setup.exe ${uninstaller_option}
    DEPENDS folioexe folioexe-cli folio_uninstall ${packaging}/folioexe.nsi ${packaging}/windows_package.py
    COMMENT "Making the installer" VERBATIM)
  add_custom_target(folio_portable_zip
    COMMAND ${package_command} --stage ${CMAKE_BINARY_DIR}/stage-zip
            --zip ${FOLIO_DIST_DIR}/FolioEXE-${PROJECT_VERSION}-portable.zip
    DEPENDS folioexe folioexe-cli ${packaging}/windows_package.py
    COMMENT "Making the portable zip" VERBATIM)
  if(TARGET ${FOLIO_HELP_TARGET})
    add_dependencies(folio_installer ${FOLIO_HELP_TARGET})
    add_dependencies(folio_portable_zip ${FOLIO_HELP_TARGET})
  endif()
  add_custom_target(folio_windows_release DEPENDS folio_installer folio_portable_zip)
elseif(TARGET folioexe-cli)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE deb_result)
  if(deb_result EQUAL 0)
    add_custom_target(folio_deb
      COMMAND ${packaging}/make_deb.sh ${PROJECT_VERSION} $<TARGET_FILE:folioexe-cli>
              ${FOLIO_DIST_DIR}/folioexe-cli_${PROJECT_VERSION}_${deb_arch}.deb
      DEPENDS folioexe-cli ${packaging}/make_deb.sh ${packaging}/folioexe-cli.1
              ${packaging}/folioexe-cli.bash-completion
      COMMENT "Making the Debian package of folioexe-cli" VERBATIM)
  endif()
endif()
