# One static library holds the compiled JUCE modules; every Tembra library, the program,
# the tests and the benchmarks link it, so no module is compiled twice.
add_library(tembra_juce STATIC ${CMAKE_CURRENT_LIST_DIR}/juce_anchor.cpp)
target_link_libraries(tembra_juce
  PRIVATE juce::juce_core juce::juce_events juce::juce_data_structures
          juce::juce_graphics juce::juce_gui_basics
  PUBLIC  juce::juce_recommended_config_flags)
if(NOT CMAKE_CROSSCOMPILING)
  target_link_libraries(tembra_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
elseif(WIN32)
  # Debian's JUCE takes zlib, libpng and libjpeg from the system. For Windows they are static
  # libraries built for the target (scripts/windows-deps.sh; zlib from libz-mingw-w64-dev), so
  # the program needs no DLL beside it.
  find_path(TEMBRA_PNG_INCLUDE_DIR png.h REQUIRED)
  find_path(TEMBRA_JPEG_INCLUDE_DIR jpeglib.h REQUIRED)
  find_library(TEMBRA_PNG_LIBRARY NAMES libpng16.a REQUIRED)
  find_library(TEMBRA_JPEG_LIBRARY NAMES libjpeg.a REQUIRED)
  find_library(TEMBRA_ZLIB_LIBRARY NAMES libz.a REQUIRED)
  target_include_directories(tembra_juce PRIVATE ${TEMBRA_PNG_INCLUDE_DIR} ${TEMBRA_JPEG_INCLUDE_DIR})
  target_link_libraries(tembra_juce PUBLIC ${TEMBRA_PNG_LIBRARY} ${TEMBRA_JPEG_LIBRARY} ${TEMBRA_ZLIB_LIBRARY})
endif()

# libpng and libjpeg for Tembra's own picture reading (lv1/): the same copies JUCE links.
add_library(tembra_image_libs INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
  target_link_libraries(tembra_image_libs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
elseif(WIN32)
  target_include_directories(tembra_image_libs INTERFACE ${TEMBRA_PNG_INCLUDE_DIR} ${TEMBRA_JPEG_INCLUDE_DIR})
  target_link_libraries(tembra_image_libs INTERFACE ${TEMBRA_PNG_LIBRARY} ${TEMBRA_JPEG_LIBRARY} ${TEMBRA_ZLIB_LIBRARY})
endif()

target_compile_definitions(tembra_juce
  PUBLIC JUCE_STANDALONE_APPLICATION=1 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=1
         JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_MODAL_LOOPS_PERMITTED=1
         JUCE_USE_DIRECTWRITE=0
  INTERFACE $<TARGET_PROPERTY:tembra_juce,COMPILE_DEFINITIONS>)
target_include_directories(tembra_juce INTERFACE $<TARGET_PROPERTY:tembra_juce,INCLUDE_DIRECTORIES>)
target_compile_features(tembra_juce PUBLIC cxx_std_17)
target_compile_options(tembra_juce PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer -w>)

# Warnings for Tembra's own code.
add_library(tembra_warnings INTERFACE)
target_compile_options(tembra_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wno-missing-field-initializers>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
