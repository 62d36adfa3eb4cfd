# Included by the root list when VR_FUZZ is on, before any library: every
# object of the build gets the fuzzer's coverage hooks and the address and
# undefined-behaviour sanitizers; only the targets of fuzz/ link libFuzzer.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VR_FUZZ needs clang (-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)")
endif()
if(VR_TSAN)
  message(FATAL_ERROR "VR_FUZZ cannot be combined with VR_TSAN")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
