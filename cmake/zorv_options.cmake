# What every target of the project is built with, set on each target by
# zorv_set_options(target): the include root, C++20 and the warnings.
#
# Every project include is written from the repository root
# ("platform/console.h"). ZORV_WERROR turns the warnings into errors (CI
# builds with it on).
option(ZORV_WERROR "Treat compiler warnings as errors" OFF)

set(ZORV_WARNINGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wpedantic -Wimplicit-fallthrough)

function(zorv_set_options target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_compile_options(${target} PRIVATE ${ZORV_WARNINGS})
  if(ZORV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
