# Build helpers shared by every layer.
#
# Our own code compiles with warnings as errors; the sanitizer build adds
# AddressSanitizer and UndefinedBehaviorSanitizer and makes every report fatal.

set(ZV_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports std::string concatenation inlined at -O3 as overlapping
  # memcpy (-Wrestrict), a false positive in its own library headers.
  list(APPEND ZV_WARNINGS -Wno-restrict)
endif()

if(ZV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZV_FUZZ)
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# zv_own(target): our warning set on a target.
function(zv_own target)
  target_compile_options(${target} PRIVATE ${ZV_WARNINGS})
endfunction()

# zv_tests(NAME name LABEL label FILES test.cpp... LIBS libs... [ENV k=v...])
# One GoogleTest executable per layer; each test case becomes a CTest test
# carrying the layer's label, so ctest -L engine runs one layer.
function(zv_tests)
  cmake_parse_arguments(T "" "NAME;LABEL" "FILES;LIBS;ENV" ${ARGN})
  if(NOT ZV_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_FILES})
  zv_own(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${T_ENV}" TIMEOUT 600)
endfunction()
