#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine: installs what is missing, builds, then plays or tests.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF_USAGE'
usage: ./build.sh <command> [arguments]
  play [flags...]   build the program and its game data, then play (flags go to the program: --fullscreen)
  test              build everything and run every test
  asan-test         build in build-asan with AddressSanitizer and UBSan, and run every test there
  asan-test-lower   the same for the runtime and the game's lower libraries only (their unit tests)
  bench [filter]    build everything and run the benchmarks (a regex of their names)
  bench-check       build everything and run every benchmark once, briefly; fails when one errors or reports nothing
Each installs with apt-get what the build needs and is missing. The first `play` builds the program only; the
first `test` also builds the tests and benchmarks (README.md says what each costs).
EOF_USAGE
}

PACKAGES=(build-essential cmake ninja-build pkg-config ccache git python3
          libspdlog-dev libfmt-dev zlib1g-dev libpng-dev libjpeg-dev
          libsdl2-dev libimgui-dev libtomlplusplus-dev libepoxy-dev
          libgl1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          x11-utils  # xwininfo: the tests that wait for a box's window ask the X server for it
          xdotool imagemagick)  # the last two for tools/walk: keys to the window, pictures of it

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

# The compiler cache keys paths relative to the clone, so a clone in another folder reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# This machine's compiler is CI's: a warning in our code fails the build (docs/ci.md).
# With targets, only those (and what they need); with none, the whole tree.
build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZU_WARNINGS_AS_ERRORS=ON >/dev/null
  if [ $# -gt 0 ]; then cmake --build build --target "$@"; else cmake --build build; fi
}

# Leaks and races inside Mesa's software GL driver are not ours: the suppressions name that library only.
# The programs that tests start inherit these: a report halts the child with an abort, so its test sees a death
# by signal whatever exit code it expected (an exit code alone would pass a test that expects 1).
sanitizer_environment() {
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:halt_on_error=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:abort_on_error=1"
  export TSAN_OPTIONS="suppressions=$PWD/.ci/tsan.supp:second_deadlock_stack=1:halt_on_error=1:abort_on_error=1"
}

# The benchmark programs only: a check leaves its stderr beside each.
is_benchmark() { [[ -f "$1" && -x "$1" && "$1" != *.txt ]]; }

# One benchmark binary, one short pass of each benchmark: a non-zero exit, an error or no result fails.
check_benchmark() {
  local out
  # The director replays play ten seconds of each mode here, not three minutes.
  if ! out=$(OZU_REPLAY_FRAMES=600 "$1" --benchmark_min_time=0.01 --benchmark_format=json 2>"$1.stderr.txt"); then
    echo "FAILED: $1 exited with an error"; cat "$1.stderr.txt"; return 1
  fi
  if ! grep -q '"run_name"' <<<"$out"; then
    echo "FAILED: $1 reported no result"; cat "$1.stderr.txt"; return 1
  fi
  if grep -q '"error_occurred": true' <<<"$out"; then
    echo "FAILED: $1:"; grep '"error_message"' <<<"$out"; return 1
  fi
  echo "ok: $1 ($(grep -c '"run_name"' <<<"$out") results)"
}

configure_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOZU_SANITIZE=address \
    -DOZU_BUILD_BENCHMARKS=OFF >/dev/null
}

# A command is asked for before anything is installed or built: a bare ./build.sh or a mistyped command only says
# what there is (a usage error, exit code 2), help says it on stdout with exit code 0.
case "${1:-}" in
  play | test | asan-test | asan-test-lower | bench | bench-check) ;;
  help | -h | --help) usage; exit 0 ;;
  "") echo "build.sh needs a command: play to build and play, test to build and run every test." >&2
      usage >&2; exit 2 ;;
  *) echo "build.sh: unknown command '$1'." >&2; usage >&2; exit 2 ;;
esac
cmd="$1"
shift
install_missing
case "$cmd" in
  # The program, with its game data and config (app/CMakeLists.txt): no test or benchmark program.
  play) build ozu_recompiled; exec ./build/ozu_recompiled --game_data_root=build/game "$@" ;;
  test) build; cd build && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@" ;;
  asan-test)
    configure_asan
    cmake --build build-asan
    sanitizer_environment
    cd build-asan && ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@" ;;
  asan-test-lower)
    # What links no game library: the runtime, the foundation and the sound engine, and their data.
    configure_asan
    cmake --build build-asan --target ozu_lower_tests ozu_sound_files ozu_sound_banks
    sanitizer_environment
    cd build-asan && ctest --output-on-failure --no-tests=error -j"$(nproc)" -L '^unit\.lower$' "$@" ;;
  bench)
    build
    for b in build/benchmarks/bench_*; do is_benchmark "$b" || continue; "$b" --benchmark_filter="${1:-.}"; done ;;
  bench-check)
    build
    failed=0
    for b in build/benchmarks/bench_*; do is_benchmark "$b" || continue; check_benchmark "$b" || failed=1; done
    exit $failed ;;
esac
