# The browser page: dmpsetup.js with its WebAssembly module and its data
# (drive C), the page's own files from platform/web/page, the icons the
# native build drew, and the service worker that keeps them for offline
# use. Only what is served goes into the site folder, build-web/site.
set(DMPSETUP_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(page_dir ${PROJECT_SOURCE_DIR}/platform/web/page)

add_executable(dmpsetup_page page_main.cpp)
target_link_libraries(dmpsetup_page PRIVATE dmpsetup_app platform_web)
set_target_properties(dmpsetup_page PROPERTIES OUTPUT_NAME dmpsetup SUFFIX .js RUNTIME_OUTPUT_DIRECTORY
                                                                                 ${DMPSETUP_SITE_DIR})
file(GLOB_RECURSE data_files ${DMPSETUP_DATA_DIR}/*)
# The kernel's waits for input yield to the browser (ASYNCIFY); the saved
# stack of a wait holds the calls from the entry down to the input read.
# Asyncify makes every function that may be on that stack able to unwind and
# rewind it, which costs code; PageAsyncifyRemove.txt names the functions
# that never reach a wait: the C and C++ libraries' (which call no code of
# the program's back), the POSIX files and environment, and the picture file
# reader. The small allocator does for the few allocations the program makes.
target_link_options(dmpsetup_page PRIVATE -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
                    -sASYNCIFY_REMOVE=@${CMAKE_CURRENT_SOURCE_DIR}/PageAsyncifyRemove.txt -sMALLOC=emmalloc
                    -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web "SHELL:--preload-file ${DMPSETUP_DATA_DIR}@/C")
set_property(TARGET dmpsetup_page APPEND PROPERTY LINK_DEPENDS ${data_files}
                                                               ${CMAKE_CURRENT_SOURCE_DIR}/PageAsyncifyRemove.txt)

set(page_files index.html page.js page.css manifest.webmanifest)
set(page_icons icon-32.png icon-192.png icon-512.png)
set(site_files ${page_files} ${page_icons} dmpsetup.js dmpsetup.wasm dmpsetup.data)
list(TRANSFORM page_files PREPEND ${page_dir}/ OUTPUT_VARIABLE page_sources)
list(TRANSFORM page_icons PREPEND ${DMPSETUP_NATIVE_BUILD}/icons/page/ OUTPUT_VARIABLE icon_sources)
foreach(file ${page_sources} ${icon_sources})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${DMPSETUP_SITE_DIR}/${name} COPYONLY)
endforeach()

# The service worker's cache is named for a hash of the site's files, so a
# new build replaces what an earlier one left in the browser.
add_custom_command(
  OUTPUT ${DMPSETUP_SITE_DIR}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${DMPSETUP_SITE_DIR} "-DSITE_FILES=${site_files}"
          -DTEMPLATE=${page_dir}/service-worker.js -DVERSION=${PROJECT_VERSION} -P
          ${CMAKE_CURRENT_SOURCE_DIR}/ServiceWorker.cmake
  DEPENDS dmpsetup_page ${page_dir}/service-worker.js ${CMAKE_CURRENT_SOURCE_DIR}/ServiceWorker.cmake
          ${page_sources} ${icon_sources}
  COMMENT "Writing the page's service worker"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${DMPSETUP_SITE_DIR}/service-worker.js)
