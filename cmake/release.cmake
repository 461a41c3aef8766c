# Release builds (the release-win32 and release-native presets): optimised, stripped, and
# the same bytes from the same commit whichever folder the sources and the build tree are
# in. Included before any target is defined.
option(FOLIO_RELEASE "Build the stripped, reproducible programs that are shipped" OFF)
if(FOLIO_RELEASE)
  # No build paths in the programs (file names in messages, debug sections of libraries).
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
  add_link_options(-s)
  if(WIN32)
    # The PE header's link time stamp would differ between two builds.
    add_link_options(LINKER:--no-insert-timestamp)
  endif()
endif()
