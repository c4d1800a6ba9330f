# One static library a folder, each linking only what it uses. Every library publishes its
# own headers alone, through a folder of links in the build tree, so that a source sees only
# the headers of the libraries it links: an include of a higher folder does not compile.
# The order, lowest first: base, platform < image < effects, sdl, sound < run < intro <
# capture; the one edge upward is the sine table, the intro's static data in a library of
# its own that the image core links.

# klov_headers(TARGET HEADERS...): TARGET publishes these headers, and no others, at their
# paths from the top of the tree ("image/img.h").
function(klov_headers name)
  set(tree ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(header ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(folder ${tree}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${tree}/${rel} SYMBOLIC)
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${tree})
  else()
    target_include_directories(${name} PUBLIC ${tree})
  endif()
endfunction()

# A source named *_posix.cpp or *_windows.cpp is built only for its own kind of system.
if(WIN32)
  set(KLOV_OTHER_SYSTEM "_posix\\.cpp$")
else()
  set(KLOV_OTHER_SYSTEM "_windows\\.cpp$")
endif()

# klov_folder_library(TARGET FOLDER EXCLUDE): a static library of FOLDER's sources and
# headers, less those whose paths match the regular expression EXCLUDE and those of the
# other kind of system.
function(klov_folder_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "${ARGV2}")
  list(FILTER sources EXCLUDE REGEX "${KLOV_OTHER_SYSTEM}")
  list(FILTER headers EXCLUDE REGEX "${ARGV2}")
  add_library(${name} STATIC ${sources})
  klov_headers(${name} ${headers})
endfunction()

# base: the module record, little-endian numbers, paths, the random generator.
klov_folder_library(klov_base base "^$")

# platform: what differs between POSIX systems and Windows (the regular-file opener and
# the file replacement, the stop request, the program's own path, child processes,
# temporary files, the environment), one source of each kind.
klov_folder_library(klov_platform platform "^$")
target_link_libraries(klov_platform PUBLIC klov_base)

# The intro's sine table, which the image rotation reads too.
add_library(klov_sine_table STATIC ${PROJECT_SOURCE_DIR}/intro/sine_table.cpp)
klov_headers(klov_sine_table ${PROJECT_SOURCE_DIR}/intro/sine_table.h)

klov_folder_library(klov_image image "^$")
target_link_libraries(klov_image PUBLIC klov_base PRIVATE klov_platform klov_sine_table m)

klov_folder_library(klov_effects effects "^$")
target_link_libraries(klov_effects PUBLIC klov_image)

# The display's caption and video flags are not here: each program links the tiny library
# of its own pair (klov_display_4400, klov_display_4402) below.
klov_folder_library(klov_sdl sdl "/display_[0-9]+\\.cpp$")
target_link_libraries(klov_sdl PUBLIC klov_image PkgConfig::SDL PRIVATE klov_platform)

klov_folder_library(klov_sound sound "^$")
target_link_libraries(klov_sound PUBLIC klov_base PkgConfig::SDL PRIVATE klov_platform)

klov_folder_library(klov_run run "^$")
target_link_libraries(klov_run PUBLIC klov_base PRIVATE klov_platform)
target_compile_definitions(klov_run PRIVATE KLOV_VERSION="${PROJECT_VERSION}")

klov_folder_library(klov_intro intro "/(main|sine_table)\\.(cpp|h)$")
target_link_libraries(klov_intro PUBLIC klov_image klov_sine_table klov_run
  klov_effects PRIVATE klov_platform klov_sdl klov_sound PkgConfig::MIKMOD ${CMAKE_DL_LIBS})

klov_folder_library(klov_capture capture "/main\\.cpp$")
target_link_libraries(klov_capture PUBLIC klov_intro klov_run klov_image klov_platform
  PRIVATE ZLIB::ZLIB)

# Each deliverable's two display settings, handed to the display before main.
foreach(program 4400 4402)
  add_library(klov_display_${program} OBJECT ${PROJECT_SOURCE_DIR}/sdl/display_${program}.cpp)
  target_link_libraries(klov_display_${program} PUBLIC klov_sdl)
endforeach()

# The tests, tools, benchmarks and fuzz targets stand above every folder: they may reach
# any library, and their own headers from the top of the tree.
add_library(klov_everything INTERFACE)
target_include_directories(klov_everything INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(klov_everything INTERFACE klov_capture klov_intro klov_sdl klov_sound
  klov_effects klov_run klov_image klov_platform klov_base PkgConfig::MIKMOD PkgConfig::SDL)

# Each library links on its own: every symbol its objects use comes from itself or from
# what it links, none is left for a program to supply. A library that breaks this breaks
# the build here. (LINK_LIBRARY needs CMake 3.24; the release's Debian 11 build has 3.18.)
if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.24)
  file(WRITE ${PROJECT_BINARY_DIR}/links_alone.cpp "int main() { return 0; }\n")
  foreach(lib klov_base klov_platform klov_sine_table klov_image klov_effects klov_sdl klov_sound klov_run
      klov_intro klov_capture)
    add_executable(${lib}_links_alone ${PROJECT_BINARY_DIR}/links_alone.cpp)
    target_link_libraries(${lib}_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endif()
