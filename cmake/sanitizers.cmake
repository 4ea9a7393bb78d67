# GRIDORA_SANITIZE builds everything with ASan + UBSan (LeakSanitizer included).
if(GRIDORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# GRIDORA_FUZZ (clang only) instruments everything for libFuzzer, with ASan and
# UBSan; the fuzz targets link the fuzzer's own main.
if(GRIDORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined
                      -fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/tests/fuzz/sanitizer_ignore.txt)
  add_link_options(-fsanitize=address,undefined)
endif()
