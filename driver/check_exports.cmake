# Fails unless the dynamic symbol table of LIB defines exactly ZARVELIN and
# ZVL_DrvReg (undefined imports from tsrun and the C library are fine), and
# unless LIB holds none of the test-support code (the fault-injecting file
# system, the driver's test seams).
execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names)
foreach(l IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" n "${l}")
  # Linker-defined markers are not part of the interface.
  if(NOT n MATCHES "^(_init|_fini|__bss_start|_edata|_end|__.*)$")
    list(APPEND names ${n})
  endif()
endforeach()
list(SORT names)
if(NOT names STREQUAL "ZARVELIN;ZVL_DrvReg")
  message(FATAL_ERROR "TSZVL32 exports: ${names}")
endif()
message(STATUS "exports: ${names}")

# Every symbol, local ones included (the build tree's library is not stripped).
execute_process(COMMAND nm -C ${LIB} OUTPUT_VARIABLE all RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]*(FaultFileSystem|ForTesting|FaultPlan|test_support)[^\n]*" test_code "${all}")
if(test_code)
  list(JOIN test_code "\n" shown)
  message(FATAL_ERROR "TSZVL32 holds test code:\n${shown}")
endif()
