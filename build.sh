#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing, builds, then plays or tests.
#   ./build.sh play [flags...]   build and run the game on build/game
#   ./build.sh test              build and run every test
#   ./build.sh bench [filter]    build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache git
          libspdlog-dev libfmt-dev zlib1g-dev libpng-dev libjpeg-dev
          libsdl2-dev libimgui-dev libtomlplusplus-dev libepoxy-dev
          libgl1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}

cmd="${1:-test}"
shift || true
install_missing
build
case "$cmd" in
  play) exec ./build/ozu_recompiled --game_data_root=build/game "$@" ;;
  test) cd build && ctest --output-on-failure -j"$(nproc)" "$@" ;;
  bench)
    for b in build/benchmarks/bench_*; do "$b" --benchmark_filter="${1:-.}"; done ;;
  *) echo "usage: $0 play|test|bench" >&2; exit 2 ;;
esac
