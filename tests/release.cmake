# The release archives, built inside a Debian 11 root, unpacked and run here and in Debian 11,
# 12 and 13 roots (all kept in the build folder, in release/). A sanitizer build
# is never packed, so the test belongs to the plain build only.
set(KLOV_WEB_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH "The browser build (tools/build-web)")
if(TARGET klov4402 AND NOT KLOV_SANITIZE)
  set(KLOV_RELEASE_ENVIRONMENT ${KLOV_TEST_ENVIRONMENT})
  list(FILTER KLOV_RELEASE_ENVIRONMENT EXCLUDE REGEX "^SDL_VIDEODRIVER=")
  add_test(NAME release_archive
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with_xvfb.sh sh ${CMAKE_CURRENT_SOURCE_DIR}/release_archive.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} $<TARGET_FILE:intro_screenshot_check>
            ${KLOV_WEB_DIR}/klov.html)
  set_tests_properties(release_archive PROPERTIES
    ENVIRONMENT "${KLOV_RELEASE_ENVIRONMENT}" TIMEOUT 3600 FIXTURES_SETUP klov_release)

  # The archive's klov.html, opened from disk in headless chromium (tests/web.cmake).
  find_program(KLOV_NODE NAMES node nodejs)
  find_program(KLOV_CHROMIUM chromium)
  if(KLOV_NODE AND KLOV_CHROMIUM)
    add_test(NAME release_page
      COMMAND ${KLOV_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/web_page_test.js archive)
    set_tests_properties(release_page PROPERTIES
      ENVIRONMENT "KLOV_CAPTURE=$<TARGET_FILE:klov-capture>;KLOV_DATA=${PROJECT_SOURCE_DIR}/data;KLOV_WEB=${PROJECT_BINARY_DIR}/release/unpacked;KLOV_WORK=${CMAKE_CURRENT_BINARY_DIR}/web-work/release;KLOV_CHROMIUM=${KLOV_CHROMIUM}"
      FIXTURES_REQUIRED klov_release RESOURCE_LOCK klov_chromium TIMEOUT 600)
  endif()
endif()
