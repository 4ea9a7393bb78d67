# gridora_subsystem(NAME DEPS ... PRIVATE_DEPS ...): a static library from
# NAME/src/*.cpp with NAME/include as its public include root. Only the listed
# dependencies are visible to it, so an include that reaches upward fails to
# build. The shared core takes every subsystem whole.
function(gridora_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(gridora_${name} STATIC ${sources})
  target_include_directories(gridora_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(gridora_${name} PUBLIC ${ARG_DEPS} PRIVATE gridora_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# gridora_test(NAME LIBS ...): one GoogleTest binary from tests/NAME/*.cpp,
# linked against the listed libraries (a subsystem's static library, or
# gridora_core when the test needs the one shared copy the JVM also loads).
# FIXTURES names the ctest fixtures its tests need; FILTER (a --gtest_filter
# pattern) keeps only the matching cases as ctest tests.
function(gridora_test name)
  cmake_parse_arguments(ARG "" "FIXTURES;FILTER" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/test_environment.cpp)
  target_compile_definitions(test_${name} PRIVATE GRIDORA_TEST_RESOURCES="${GRIDORA_RESOURCE_DIR}")
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main gridora_warnings)
  # Test sources compile in batches: GoogleTest's headers and their templates
  # are most of each file's compile time, and a batch parses them once.
  # A name a test file keeps to itself must then differ from its batch mates'.
  # GCC takes the included files for headers and warns about their
  # anonymous-namespace fixtures, which is no fault in a batch.
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  target_compile_options(test_${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  # Line tables only for the test code (the libraries under test keep their
  # full debug info): enough for backtraces and sanitizer reports, and much
  # less for the compiler and the linker to write.
  if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    target_compile_options(test_${name} PRIVATE -g1)
  endif()
  if(TARGET resources)
    # Tests draw and measure the real pictures and fonts. The link waits for
    # them, not the compiles: add_dependencies would hold every test source
    # back until the generator has been built and has run.
    set_property(TARGET test_${name} APPEND PROPERTY LINK_DEPENDS ${GRIDORA_RESOURCE_STAMP})
  endif()
  # One label per binary (a list would split into separate properties here).
  set(label ${name})
  if(ARG_LABELS)
    set(label ${ARG_LABELS})
  endif()
  set(fixtures "")
  if(ARG_FIXTURES)
    set(fixtures FIXTURES_REQUIRED ${ARG_FIXTURES})
  endif()
  set(filter "")
  if(ARG_FILTER)
    set(filter TEST_FILTER ${ARG_FILTER})
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 ${filter}
    PROPERTIES LABELS ${label} ${fixtures})
endfunction()
