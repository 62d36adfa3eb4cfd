# Helpers shared by the subsystem folders.

# vr_subsystem_library(<name> [SHARED] [FILES <files...> | EXCLUDE <files...>]
#                      [DEPS <targets...>])
# One library per top-level folder, named after it, made of every source
# file below the folder (tests and benchmarks live elsewhere). A folder whose
# plain part must stand without the window layer builds that part as a
# library of its own: FILES names the sources of one part, EXCLUDE leaves
# them out of the other (paths relative to the folder).
function(vr_subsystem_library name)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS;FILES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A folder's main.cpp is the entry of its executable, not library code.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(ARG_FILES)
    list(TRANSFORM ARG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  endif()
  if(ARG_EXCLUDE)
    list(TRANSFORM ARG_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# vr_add_resources(<target> <folder under resources/>)
# Compiles the resource scripts (*.vrc) of a deliverable into a source file
# that registers its resources with the platform layer for the module the
# target becomes part of.
# A folder given as an absolute path (test fixtures) is taken as it is.
# The ids the scripts define ("NAME = number") form a generated header that
# code includes by the scripts' folder, e.g.
# "resources/VistrelleRizurez/resource_ids.h"; code that includes it links
# <target>_ids, which brings the include folder and generates the header
# before that code compiles.
function(vr_add_resources target folder)
  set(dir ${CMAKE_SOURCE_DIR}/resources/${folder})
  if(IS_ABSOLUTE ${folder})
    set(dir ${folder})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
  endif()
  file(GLOB_RECURSE scripts CONFIGURE_DEPENDS ${dir}/*.vrc)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS
    ${dir}/*.bmp ${dir}/*.png ${dir}/*.ico ${dir}/*.cur ${dir}/*.bin)
  string(MAKE_C_IDENTIFIER ${folder} ident)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources_${ident}.cpp)
  set(includeDir ${CMAKE_BINARY_DIR}/resource_ids)
  file(RELATIVE_PATH scriptFolder ${CMAKE_SOURCE_DIR} ${dir})
  set(header ${includeDir}/${scriptFolder}/resource_ids.h)
  file(MAKE_DIRECTORY ${includeDir}/${scriptFolder})
  add_custom_command(
    OUTPUT ${out} ${header}
    COMMAND rescomp --header ${header} ${out} ${scripts}
    DEPENDS rescomp ${scripts} ${assets}
    WORKING_DIRECTORY ${dir}
    COMMENT "Compiling resources of ${folder}"
    VERBATIM)
  add_custom_target(${target}_generate DEPENDS ${out} ${header})
  add_library(${target} OBJECT ${out})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  add_dependencies(${target} ${target}_generate)
  # Consumers of an interface library follow its dependencies in its place.
  add_library(${target}_ids INTERFACE)
  target_include_directories(${target}_ids INTERFACE ${includeDir})
  add_dependencies(${target}_ids ${target}_generate)
endfunction()

# vr_no_undefined(<shared library>)
# Every symbol of the library resolves inside it or in what it links. The
# fuzz build's clang leaves the sanitizer runtime to the executables, so
# there the check is left to the other builds.
function(vr_no_undefined target)
  if(NOT VR_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# vr_no_gnu_unique(<shared library>)
# GCC makes some inline statics unique symbols, which keep a library mapped
# after its last unload; clang makes none and knows no such option.
function(vr_no_gnu_unique target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-gnu-unique)
  endif()
endfunction()
