# The viewer loads its window, drawing, picture, COM and shell DLLs on first use instead of
# before main: under Wine setting up user32 alone costs some 45 ms at load time, and MuPDF
# can open the document and draw the first page meanwhile. Only kernel32, advapi32 and the
# C runtime load with the program.
#
# mingw-w64 ships no .def files, so each delay-load library is made at configure time
# from the names in the ordinary import library (nm), by dlltool -y.
#
# GNU ld (2.40) drops the jump stub of a delay-load entry that is reached only through its
# __imp_ pointer, which is how a dllimport declaration calls, leaving the pointer null.
# The viewer's own sources are therefore compiled as if inside those DLLs (_USER32_ ...),
# so their calls name the stubs; calls from the shared libraries are named to the linker
# (FOLIO_DELAY_KEEP); and the link map is checked for dropped stubs after every link.

set(FOLIO_DELAY_DLLS user32 gdi32 gdiplus ole32 shell32 shlwapi comdlg32)
# Functions the shared folio_core code calls through dllimport declarations.
set(FOLIO_DELAY_KEEP _CoCreateGuid@4 _StringFromGUID2@12 _SHFileOperationW@4 _ShellExecuteW@24)

function(folio_delay_load target)
  find_program(FOLIO_NM NAMES i686-w64-mingw32-nm REQUIRED)
  find_program(FOLIO_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/delayload)
  file(MAKE_DIRECTORY ${dir})
  set(libs)
  foreach(dll IN LISTS FOLIO_DELAY_DLLS)
    find_library(FOLIO_IMPLIB_${dll} NAMES lib${dll}.a REQUIRED)
    set(implib ${FOLIO_IMPLIB_${dll}})
    set(out ${dir}/lib${dll}_delay.a)
    if(NOT EXISTS ${out} OR ${implib} IS_NEWER_THAN ${out})
      execute_process(COMMAND ${FOLIO_NM} ${implib} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL "I __imp__[^\n]+" entries "${symbols}")
      list(TRANSFORM entries REPLACE "^I __imp__" "")
      list(REMOVE_DUPLICATES entries)
      string(TOUPPER ${dll} upper)
      list(JOIN entries "\n" body)
      file(WRITE ${dir}/${dll}.def "LIBRARY ${upper}.dll\nEXPORTS\n${body}\n")
      # -k: the DLL exports the names without the @n of the stdcall symbols.
      execute_process(COMMAND ${FOLIO_DLLTOOL} -k -d ${dir}/${dll}.def -y ${out} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND libs ${out})
  endforeach()
  list(TRANSFORM FOLIO_DELAY_DLLS TOUPPER OUTPUT_VARIABLE defines)
  list(TRANSFORM defines PREPEND _)
  list(TRANSFORM defines APPEND _)
  target_compile_definitions(${target} PRIVATE ${defines})
  target_link_libraries(${target} PRIVATE ${libs} delayimp)
  set(keep ${FOLIO_DELAY_KEEP})
  list(TRANSFORM keep PREPEND "-Wl,-u,")
  set(map ${dir}/${target}.map)
  target_link_options(${target} PRIVATE ${keep} -Wl,-Map=${map})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMAP=${map} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/delay_load_check.cmake
    VERBATIM)
endfunction()
