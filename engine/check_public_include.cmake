# Fails unless the engine's public include folder (PUBLIC_DIR) holds engine.h
# alone, a source file compiled as the driver is (CXX with the include
# folders INCLUDES) compiles when it includes engine.h, and does not compile
# when it names another engine header: it is not found.
file(GLOB held RELATIVE ${PUBLIC_DIR} ${PUBLIC_DIR}/*)
if(NOT held STREQUAL "engine.h")
  message(FATAL_ERROR "the engine's public folder holds: ${held}")
endif()

set(flags -std=c++20 -fsyntax-only)
foreach(d IN LISTS INCLUDES)
  list(APPEND flags -I${d})
endforeach()
file(MAKE_DIRECTORY ${SCRATCH})

function(compile name body result output)
  file(WRITE ${SCRATCH}/${name}.cpp "${body}")
  execute_process(COMMAND ${CXX} ${flags} ${SCRATCH}/${name}.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

compile(public "#include \"engine.h\"\nint Use(zvl::DataFile* f) { return zvl::CommitDataFile(f); }\n" rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a file including engine.h does not compile:\n${out}")
endif()

# Engine headers, some gathered by engine.h, some not.
foreach(h btree.h page_cache.h os_file.h tree_check.h)
  string(REPLACE "." "_" name ${h})
  compile(${name} "#include \"${h}\"\n" rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "a driver file including ${h} compiles: the engine's internals are on its path")
  endif()
  string(REGEX REPLACE "[.]" "[.]" pattern ${h})
  if(NOT out MATCHES "${pattern}: No such file")
    message(FATAL_ERROR "a driver file including ${h} fails, but not because ${h} is out of reach:\n${out}")
  endif()
endforeach()
message(STATUS "public engine folder: engine.h alone; other engine headers out of reach")
