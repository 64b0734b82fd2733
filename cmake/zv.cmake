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

# zv_sources(VAR dir...): the library sources of the given folders, i.e. every
# .cpp that is not a test (*_test.cpp), a fuzz target (*_fuzz.cpp) or a main.
function(zv_sources var)
  set(out)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f IN LISTS found)
      if(NOT f MATCHES "_(test|fuzz)\\.cpp$" AND NOT f MATCHES "/main\\.cpp$")
        list(APPEND out ${f})
      endif()
    endforeach()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# zv_tests(NAME name LABEL label PATTERN "dir/*_test.cpp"... LIBS libs... [ENV k=v...])
# One GoogleTest executable per layer; each test case becomes a CTest test
# carrying the layer's label, so ctest -L engine runs one layer.
function(zv_tests)
  cmake_parse_arguments(T "" "NAME;LABEL" "PATTERN;LIBS;ENV;EXCLUDE" ${ARGN})
  if(NOT ZV_TESTS)
    return()
  endif()
  set(files)
  foreach(p IN LISTS T_PATTERN)
    file(GLOB found CONFIGURE_DEPENDS ${p})
    list(APPEND files ${found})
  endforeach()
  foreach(x IN LISTS T_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${x}")
  endforeach()
  if(NOT files)
    return()
  endif()
  add_executable(${T_NAME} ${files})
  zv_own(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${T_ENV}" TIMEOUT 600)
endfunction()
