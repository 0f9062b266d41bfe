# kb_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One test program per group. ctest runs each of its tests in a process of its
# own (so they run in parallel); the shared main gives every process widgets
# offscreen, a pinned locale and a private home and registry folder, so no two
# processes share a writable folder and no test touches the developer's log.
#
# KB_SHUFFLE_SEEDS adds one run of the whole program per seed with the tests in
# shuffled order: a test that leans on another's leftovers fails there. Seed 0
# picks a new order each run (the seed is printed at the top of the output).
include(GoogleTest)

set(KB_SHUFFLE_SEEDS "" CACHE STRING "Seeds for whole-program shuffled test runs (e.g. 1;2;3;0)")

function(kb_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KB_BIN_DIR})
  target_link_libraries(${name} PRIVATE kb_testsupport ${T_LIBS})
  kb_test_precompiled_headers(${name})
  if(TARGET kb_data)
    add_dependencies(${name} kb_data)
  endif()

  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KB_BIN_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 LABELS ${name})

  foreach(seed IN LISTS KB_SHUFFLE_SEEDS)
    add_test(NAME ${name}.shuffled.${seed}
             COMMAND ${name} --gtest_shuffle --gtest_random_seed=${seed})
    set_tests_properties(${name}.shuffled.${seed} PROPERTIES
      WORKING_DIRECTORY ${KB_BIN_DIR}
      TIMEOUT 1200
      # A whole program's run is the longest a test takes: started first,
      # it runs beside the others instead of alone at the end.
      COST 10000
      LABELS "${name};shuffled")
  endforeach()
endfunction()

# gtest and QtWidgets are compiled once for all test programs, in kb_testpch
# (tests/support); every program reuses that header.
function(kb_test_precompiled_headers name)
  get_property(owner GLOBAL PROPERTY KB_TEST_PCH_OWNER)
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  endif()
endfunction()
