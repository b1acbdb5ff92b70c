# Third-party libraries, found once for every target.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Qml Quick QuickControls2 Sql Xml Concurrent Network Multimedia Test QuickTest
  WebEngineWidgets)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale)
# Not linked: the player loads them when it first needs them (a large part of the start-up time
# went to loading them and the libraries they bring). Their headers only.
pkg_check_modules(FFMPEG_ON_DEMAND REQUIRED libavfilter libavdevice)

# Debian's OpenCV core/imgproc packages ship neither a CMake nor a pkg-config file.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(lmv_opencv INTERFACE)
target_include_directories(lmv_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(lmv_opencv INTERFACE ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})
add_library(OpenCV::Core ALIAS lmv_opencv)

find_package(DCMTK REQUIRED CONFIG)

# Deflated DICOM data sets are inflated and checked before the toolkit reads them; baseline JPEG
# frames are decoded with libjpeg-turbo (the toolkit's own JPEG code has no SIMD).
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
