# kb_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test program per group; ctest runs it with widgets offscreen and with a
# private home and registry folder so no test touches the developer's own log.
function(kb_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KB_BIN_DIR})
  target_link_libraries(${name} PRIVATE kb_testsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${KB_BIN_DIR}
    TIMEOUT 600
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;KB_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(TARGET kb_data)
    add_dependencies(${name} kb_data)
  endif()
endfunction()
