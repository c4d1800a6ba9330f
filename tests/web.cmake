# The browser build in headless chromium, checked against klov-capture (web_page_test.js).
# They need the browser build, which tools/run-tests makes first with tools/build-web (the
# first time it installs emscripten and builds libmikmod, a few minutes; later runs reuse
# both): without build-web/ these tests are left out. The plain build alone runs them, one
# chromium at a time.
set(KLOV_WEB_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH "The browser build (tools/build-web)")
find_program(KLOV_NODE NAMES node nodejs)
find_program(KLOV_CHROMIUM chromium)
if(NOT KLOV_SANITIZE AND TARGET klov-capture AND KLOV_NODE AND KLOV_CHROMIUM
   AND EXISTS ${KLOV_WEB_DIR}/klov.html AND EXISTS ${KLOV_WEB_DIR}/site/index.html)
  foreach(case frames-served frames-file sound keys gate pause missing-data)
    string(REPLACE "-" "_" name "web_${case}")
    add_test(NAME ${name}
      COMMAND ${KLOV_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_page_test.js ${case})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "KLOV_CAPTURE=$<TARGET_FILE:klov-capture>;KLOV_DATA=${PROJECT_SOURCE_DIR}/data;KLOV_WEB=${KLOV_WEB_DIR};KLOV_WORK=${CMAKE_CURRENT_BINARY_DIR}/web-work/${case};KLOV_CHROMIUM=${KLOV_CHROMIUM}"
      RESOURCE_LOCK klov_chromium TIMEOUT 600)
  endforeach()
endif()
