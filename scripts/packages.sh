#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need.
# Shared by run.sh and test.sh; only missing packages are installed.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ make pkg-config ccache git
  # Qt
  qtbase5-dev qtdeclarative5-dev qtquickcontrols2-5-dev qtmultimedia5-dev qtwebengine5-dev
  libqt5sql5-sqlite qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls
  qml-module-qtquick-controls2 qml-module-qtquick-layouts qml-module-qtquick-dialogs
  qml-module-qt-labs-platform qml-module-qtgraphicaleffects qml-module-qtmultimedia qml-module-qttest
  libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # live capture: the v4l2 source is in -good; Qt Multimedia's camera needs camerabin (-bad)
  gstreamer1.0-plugins-bad
  # media and imaging
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libavfilter-dev libavdevice-dev ffmpeg
  libopencv-core-dev libopencv-imgproc-dev libdcmtk-dev dcmtk zlib1g-dev libjpeg62-turbo-dev
  # fonts and real-window checks
  fonts-liberation2 xvfb xauth poppler-utils xdotool sqlite3
  # Japanese texts of the partner FMD report
  fonts-ipafont-gothic
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
