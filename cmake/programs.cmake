# The two programs: one set of sources, differing only in the display's two build settings
# (caption and full-screen flag), each linked from its own tiny library.
foreach(program 4400 4402)
  add_executable(klov${program} ${PROJECT_SOURCE_DIR}/intro/main.cpp)
  target_link_libraries(klov${program} PRIVATE klov_display_${program} klov_intro)
endforeach()

# The capture program renders the intro into a file; it opens no window and no sound
# device, and links no display settings.
add_executable(klov-capture ${PROJECT_SOURCE_DIR}/capture/main.cpp)
target_link_libraries(klov-capture PRIVATE klov_capture)

# On Windows each program carries a manifest that makes its code page UTF-8.
if(WIN32)
  enable_language(RC)
  foreach(program klov4400 klov4402 klov-capture)
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/windows/klov.rc)
  endforeach()
endif()
