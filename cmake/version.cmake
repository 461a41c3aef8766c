# The version is set once, by project(FolioEXE VERSION ...). This header carries it to the
# about box, folioexe-cli --version and the version resources of the Windows programs; the
# package file names take PROJECT_VERSION directly.
foreach(part MAJOR MINOR PATCH)
  set(FOLIO_VERSION_${part} ${PROJECT_VERSION_${part}})
  if(FOLIO_VERSION_${part} STREQUAL "")
    set(FOLIO_VERSION_${part} 0)
  endif()
endforeach()
set(FOLIO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/folio_version.h.in ${FOLIO_GENERATED_DIR}/folio_version.h @ONLY)
