# kb_add_test(<name> [WAITS <percent>] [ALONE] [TIMEOUT <seconds>] SOURCES <files...> LIBS <targets...>)
# One test program per group. ctest runs each of its tests in a process of its
# own (so they run in parallel); the shared main gives every process widgets
# offscreen, a pinned locale and a private home and registry folder, so no two
# processes share a writable folder and no test touches the developer's log.
#
# Every test takes its share of the "cpus" resource, which offers a hundred
# slots a core (scripts/test.sh writes the file): a busy test takes a whole
# core. A program marked WAITS spends much of its time waiting on a serial
# link's pace, a local server or timers; its tests take the share of a core
# they were measured to use (CPU seconds over wall seconds of the program's
# tests under the test command, rounded up), so the waiting tests run beside
# the busy ones without booking a loaded machine several times over.
# Measure again when a program's tests change much:
#   ctest -L <program> -j8 under `time`, its user+sys over the sum of the
#   tests' own times in Testing/Temporary/LastTest.log.
#
# KB_SHUFFLE_SEEDS adds one run of the whole program per seed with the tests in
# shuffled order: a test that leans on another's leftovers fails there. Seed 0
# picks a new order each run (the seed is printed at the top of the output).
# Those runs set KB_SHORT_RUN, which long loops read to take a few rounds
# (tests/support/TestSupport.h): the plain runs check every round. A program
# marked ALONE gets no shuffled run: each of its tests builds its own log and
# starts its programs afresh, so an order has nothing to show, and its runs
# are among the longest.
include(GoogleTest)

set(KB_SHUFFLE_SEEDS "" CACHE STRING "Seeds for whole-program shuffled test runs (e.g. 1;2;3;0)")

function(kb_add_test name)
  cmake_parse_arguments(T "ALONE" "WAITS;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # Each test's limit, 600 seconds unless the program says it needs more.
  set(timeout 600)
  if(DEFINED T_TIMEOUT)
    set(timeout ${T_TIMEOUT})
  endif()
  set(share 100)
  if(DEFINED T_WAITS)
    if(NOT T_WAITS MATCHES "^[0-9]+$" OR T_WAITS LESS 1 OR T_WAITS GREATER 100)
      message(FATAL_ERROR "${name}: WAITS takes the share of a core its tests use, 1 to 100")
    endif()
    set(share ${T_WAITS})
  endif()
  set(resources RESOURCE_GROUPS cpus:${share})
  add_executable(${name} ${T_SOURCES})
  # Test sources declare no QObject classes of their own (the support
  # library's are compiled there): a moc pass per program would find nothing.
  # They do include the forms' generated headers, which uic gives them.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KB_BIN_DIR}
    AUTOMOC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE kb_testsupport ${T_LIBS})
  kb_test_precompiled_headers(${name})
  if(TARGET kb_data)
    add_dependencies(${name} kb_data)
  endif()

  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${KB_BIN_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${timeout} LABELS ${name} ${resources})

  set(seeds ${KB_SHUFFLE_SEEDS})
  if(T_ALONE)
    set(seeds)
  endif()
  foreach(seed IN LISTS seeds)
    add_test(NAME ${name}.shuffled.${seed}
             COMMAND ${name} --gtest_shuffle --gtest_random_seed=${seed})
    set_tests_properties(${name}.shuffled.${seed} PROPERTIES
      WORKING_DIRECTORY ${KB_BIN_DIR}
      ENVIRONMENT KB_SHORT_RUN=1
      TIMEOUT 1200
      # A whole program's run is the longest a test takes: started first,
      # it runs beside the others instead of alone at the end.
      COST 10000
      LABELS "${name};shuffled"
      ${resources})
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
