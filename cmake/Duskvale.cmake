# duskvale_library(NAME DIR [RECURSE] [DEPS libs...])
# Globs the folder's sources so that adding a file never needs a CMake edit.
function(duskvale_library name dir)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;EXCLUDE" ${ARGN})
  set(base ${PROJECT_SOURCE_DIR}/${dir})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${base}/*.cpp ${base}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${base}/*.cpp ${base}/*.c)
  endif()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${base}/${ex}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# duskvale_tests(NAME DIR LIBS...)
# tests/DIR/*_test.cpp make one executable; *_threads_test.cpp make a second one labelled
# "threads", which the ThreadSanitizer build runs; *_long_test.cpp make a third one labelled
# "long". Each takes tests/DIR/support/*.cpp and links the shared test support,
# duskvale_test_support.
function(duskvale_tests name dir)
  set(base ${PROJECT_SOURCE_DIR}/tests/${dir})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${base}/*_test.cpp)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS ${base}/support/*.cpp)
  set(threads ${all})
  list(FILTER threads INCLUDE REGEX "_threads_test\\.cpp$")
  set(long ${all})
  list(FILTER long INCLUDE REGEX "_long_test\\.cpp$")
  set(plain ${all})
  list(FILTER plain EXCLUDE REGEX "_(threads|long)_test\\.cpp$")
  if(plain AND NOT DUSKVALE_SANITIZE STREQUAL "thread")
    add_executable(${name} ${plain} ${support})
    target_link_libraries(${name} PRIVATE ${ARGN} duskvale_test_support
      GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "DUSKVALE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
  if(threads)
    add_executable(${name}_threads ${threads} ${support})
    target_link_libraries(${name}_threads PRIVATE ${ARGN} duskvale_test_support
      GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${name}_threads PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name}_threads DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS threads ENVIRONMENT "DUSKVALE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
  if(long AND NOT DUSKVALE_SANITIZE STREQUAL "thread")
    add_executable(${name}_long ${long} ${support})
    target_link_libraries(${name}_long PRIVATE ${ARGN} duskvale_test_support
      GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_include_directories(${name}_long PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(${name}_long DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS long ENVIRONMENT "DUSKVALE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
