# Writes SITE_DIR/service-worker.js from TEMPLATE: the files it caches
# (SITE_FILES, a list) and a cache version made of VERSION and a hash of
# those files' contents.
set(hashes "")
set(names "")
foreach(file ${SITE_FILES})
  file(SHA256 ${SITE_DIR}/${file} hash)
  string(APPEND hashes "${file} ${hash}\n")
  list(APPEND names "\"${file}\"")
endforeach()
string(SHA256 site_hash "${hashes}")
string(SUBSTRING ${site_hash} 0 16 site_hash)
set(SITE_VERSION "${VERSION}-${site_hash}")
list(JOIN names ", " SITE_FILES)
configure_file(${TEMPLATE} ${SITE_DIR}/service-worker.js @ONLY)
