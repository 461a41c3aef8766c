# Fails the viewer's link when ld dropped the jump stub of a delay-loaded function: that
# call would jump to address 0 at run time. See delay_load.cmake.
#   cmake -DMAP=<link map> -P delay_load_check.cmake
file(STRINGS ${MAP} lines)
set(discarding FALSE)
set(dropped)
foreach(line IN LISTS lines)
  if(line MATCHES "^Discarded input sections")
    set(discarding TRUE)
  elseif(line MATCHES "^Memory Configuration")
    break()
  # A stub with code: the empty .text of an import table's head and tail goes with
  # --gc-sections and is no loss.
  elseif(discarding AND line MATCHES "^ \\.text +0x[0-9a-f]+ +0x0*[1-9a-f][0-9a-f]* .*(lib[a-z0-9]+_delay\\.a\\([^)]+\\))")
    list(APPEND dropped ${CMAKE_MATCH_1})
  endif()
endforeach()
if(dropped)
  message(FATAL_ERROR "Delay-load stubs dropped by the linker (a call through a dllimport "
    "declaration outside the viewer's sources; add its symbol to FOLIO_DELAY_KEEP): ${dropped}")
endif()
