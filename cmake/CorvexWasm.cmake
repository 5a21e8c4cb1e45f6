# WebAssembly with Debian's emscripten: C++ exceptions are caught (the
# engine reports errors by them), memory grows with the drawing. The test
# programs run under node: one file with the .wasm inside (node 20 cannot
# fetch a separate one by URL), the real file system, a stack as large as
# a native thread's for the engine's tables on the stack.
add_compile_options(-fexceptions "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/wasm/BitCast.h")
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB)
set(CORVEX_WASM_NODE_LINK_OPTIONS -sSINGLE_FILE=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1)
