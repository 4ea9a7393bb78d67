# Warnings are on and kept clean for our own targets only.
add_library(gridora_warnings INTERFACE)
target_compile_options(gridora_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Wno-missing-field-initializers>)
