find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Multimedia Test Concurrent)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-shm xcb-xfixes xcb-randr xcb-composite xcb-xtest xcb-xinput xcb-keysyms xcb-icccm xcb-ewmh
  xcb-image xcb-util xcb-screensaver xcb-damage xcb-shape xcb-xkb)
# Tesseract is not linked: Platform loads it when text is first read.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
# FFmpeg and libheif are not linked either: Platform and FramewrightCore load them when first used.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale libswresample)
# libavdevice is not linked: the camera reader loads it when first used. Its headers sit beside
# the other FFmpeg headers.
pkg_check_modules(AVDEVICE REQUIRED IMPORTED_TARGET libavdevice)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET libarchive)

# libyuv: Debian 12's libyuv-dev has the headers and a static archive that is not position-independent
# (our modules are shared libraries in the dev preset), and no pkg-config file or .so link; so the
# target names the shared library of libyuv0, which libyuv-dev requires at its own version.
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY NAMES libyuv.so.0 yuv REQUIRED)
add_library(LibYuv::LibYuv INTERFACE IMPORTED)
target_include_directories(LibYuv::LibYuv INTERFACE ${LIBYUV_INCLUDE_DIR})
target_link_libraries(LibYuv::LibYuv INTERFACE ${LIBYUV_LIBRARY})

# PocketSphinx: Debian 12's pocketsphinx.pc points at include folders that do not hold sphinxbase's
# headers (they live under the multiarch include folder), so the target is made by hand.
find_path(POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(SPHINXBASE_INCLUDE_DIR sphinxbase/cmd_ln.h
  PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_library(POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(SPHINXBASE_LIBRARY sphinxbase REQUIRED)
add_library(PocketSphinx::PocketSphinx INTERFACE IMPORTED)
target_include_directories(PocketSphinx::PocketSphinx INTERFACE
  ${POCKETSPHINX_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR} ${SPHINXBASE_INCLUDE_DIR}/sphinxbase)
target_link_libraries(PocketSphinx::PocketSphinx INTERFACE ${POCKETSPHINX_LIBRARY} ${SPHINXBASE_LIBRARY})
# Where Debian's pocketsphinx-en-us puts the US English model.
set(FW_POCKETSPHINX_MODEL_DIR /usr/share/pocketsphinx/model/en-us)
