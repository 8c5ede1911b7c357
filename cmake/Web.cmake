# The browser build, configured by scripts/web with emcmake. SDL2 and Box2D come from the
# wasm prefix that scripts/web fills from Debian's sources (emscripten's own ports would
# need the internet); nlohmann-json and stb are Debian's headers.
set(VELMORA_WASM_PREFIX "$ENV{HOME}/.cache/velmora/wasm/sysroot" CACHE PATH
    "SDL2 and Box2D built for wasm")
list(APPEND CMAKE_FIND_ROOT_PATH "${VELMORA_WASM_PREFIX}")
find_package(SDL2 REQUIRED CONFIG PATHS "${VELMORA_WASM_PREFIX}" NO_DEFAULT_PATH)
find_package(box2d REQUIRED CONFIG PATHS "${VELMORA_WASM_PREFIX}" NO_DEFAULT_PATH)

# The host's include folder as a whole would shadow the wasm C library: reach the JSON
# headers through a folder that holds only them.
set(host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${host_headers}")
if(NOT EXISTS "${host_headers}/nlohmann")
  file(CREATE_LINK /usr/include/nlohmann "${host_headers}/nlohmann" SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${host_headers}")

# OpenGL ES 3.0 is WebGL 2.
add_library(velmora_gl INTERFACE)
target_link_options(velmora_gl INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# C++20 coroutines: the toolchain's library has them under std::experimental only.
include_directories(SYSTEM "${CMAKE_CURRENT_LIST_DIR}/web-include")
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A routine that awaits another hands control over with a tail call (symmetric transfer):
# wasm tail calls (Chrome 112, Firefox 121, Safari 18.2 and later).
add_compile_options(-mtail-call)
# Only those: this compiler also turns ordinary calls into tail calls that pass pointers
# into the frame they free (seen with string_view arguments), so ordinary calls stay calls.
add_compile_options(-fno-optimize-sibling-calls)
add_link_options(-mtail-call)

# Save files are read with C++ exceptions for malformed input: native wasm exceptions.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Paths inside the page's virtual file system (see velmora_web_page).
set(VELMORA_WEB_ASSET_SOURCE "${VELMORA_ASSET_DIR}")
set(VELMORA_WEB_FONT_SOURCE "${VELMORA_FONT_FILE}")
set(VELMORA_WEB_FONT_BOLD_SOURCE "${VELMORA_FONT_BOLD_FILE}")
set(VELMORA_ASSET_DIR "/assets")
set(VELMORA_FONT_FILE "/fonts/Play-Regular.ttf")
set(VELMORA_FONT_BOLD_FILE "/fonts/Play-Bold.ttf")

# Makes `target` the page: build-web/index.html with index.js, index.wasm and index.data
# (the assets, fetched before start-up); the fonts are embedded in the wasm.
function(velmora_web_page target)
  set(web "${CMAKE_SOURCE_DIR}/src/platform/app/web")
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME index SUFFIX ".html"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
    LINK_DEPENDS "${web}/shell.html;${web}/pre.js;${web}/library-functions.txt")
  target_link_options(${target} PRIVATE
    "--shell-file=${web}/shell.html"
    "--pre-js=${web}/pre.js"
    "--preload-file=${VELMORA_WEB_ASSET_SOURCE}@/assets"
    "--embed-file=${VELMORA_WEB_FONT_SOURCE}@${VELMORA_FONT_FILE}"
    "--embed-file=${VELMORA_WEB_FONT_BOLD_SOURCE}@${VELMORA_FONT_BOLD_FILE}"
    -lidbfs.js
    # SDL's browser code calls these library helpers from its inline JavaScript.
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web}/library-functions.txt"
    -sMINIFY_HTML=0
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    "-sEXPORTED_FUNCTIONS=_main,_velmora_report_json,_velmora_frame_times_json,_velmora_ui_rect_json"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString,FS,ccall")
endfunction()
