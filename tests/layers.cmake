# The build refuses an include of a folder that a library does not link: each case compiles
# one include with the headers a library sees, and must fail for want of the file. The one
# edge upward that stays, the image core's sine table, must compile.
set(KLOV_LAYER_PROBES
  # library      include                 outcome
  "klov_base     image/img.h             refused"
  "klov_base     platform/platform.h     refused"
  "klov_platform image/img.h             refused"
  "klov_platform run/data_dir.h          refused"
  "klov_image    platform/safe_file.h    builds"
  "klov_image    intro/intro.h           refused"
  "klov_image    effects/font.h          refused"
  "klov_image    intro/sine_table.h      builds"
  "klov_effects  sdl/sdldpy.h            refused"
  "klov_sound    image/img.h             refused"
  "klov_sdl      sound/sam.h             refused"
  "klov_run      intro/intro.h           refused"
  "klov_run      image/img.h             refused"
  "klov_intro    capture/capture.h       refused"
  "klov_intro    sdl/sdldpy.h            builds")
foreach(probe ${KLOV_LAYER_PROBES})
  string(REGEX REPLACE " +" ";" probe "${probe}")
  list(GET probe 0 lib)
  list(GET probe 1 header)
  list(GET probe 2 outcome)
  string(MAKE_C_IDENTIFIER "${lib}_${header}" name)
  set(source ${PROJECT_BINARY_DIR}/layer_probes/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  add_library(probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  # What the library's own sources see: its headers and those of what it links.
  target_include_directories(probe_${name} PRIVATE
    $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
  add_test(NAME layers_${name}_${outcome}
    COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target probe_${name})
  if(outcome STREQUAL "refused")
    set_tests_properties(layers_${name}_${outcome} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file")
  endif()
  set_tests_properties(layers_${name}_${outcome} PROPERTIES RESOURCE_LOCK klov_build_tree)
endforeach()
