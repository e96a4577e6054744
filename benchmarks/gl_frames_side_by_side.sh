#!/bin/bash
# The drawn frame of several builds side by side: `bench_gl_frames` run on each build in turn, round after round,
# on the same cores, so that a busy machine's swings fall on every build alike; then each build's medians.
#
#   benchmarks/gl_frames_side_by_side.sh [-r rounds] [-c cores] build_folder...
#
# The software GL gets a thread a core (LP_NUM_THREADS). Every line of every run goes to stderr as it comes, with
# the load average when it started.
set -euo pipefail

rounds=5
cores=10-13
while getopts "r:c:" option; do
  case $option in
    r) rounds=$OPTARG ;;
    c) cores=$OPTARG ;;
    *) echo "usage: $0 [-r rounds] [-c cores] build_folder..." >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  echo "usage: $0 [-r rounds] [-c cores] build_folder..." >&2
  exit 2
fi

here=$(cd "$(dirname "$0")/.." && pwd)
bench=${OZU_GL_FRAMES_BENCH:-$here/build/benchmarks/bench_gl_frames}
threads=$(taskset -c "$cores" nproc)
results=$(mktemp)
trap 'rm -f "$results"' EXIT

for round in $(seq "$rounds"); do
  for build in "$@"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    line=$(OZU_GL_FRAMES_BUILD=$build LP_NUM_THREADS=$threads taskset -c "$cores" "$bench" 2>&1 | grep BM_GlRoundFrame || true)
    echo "round $round, load $load, $build: ${line:-no result}" >&2
    wall=$(sed -n 's/.*ms_per_frame=\([0-9.]*\).*/\1/p' <<<"$line" | tail -1)
    cpu=$(sed -n 's/.*cpu_ms_per_frame=\([0-9.]*\).*/\1/p' <<<"$line")
    [ -n "$wall" ] && echo "$build $wall $cpu $load" >>"$results"
  done
done

echo "build | runs | ms_per_frame median (range) | cpu_ms_per_frame median | load average"
for build in "$@"; do
  awk -v b="$build" '
    function median(a, n,   i, j, t) {
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    $1 == b { ++n; w[n] = $2; c[n] = $3; l[n] = $4; lo = (n == 1 || $2 < lo) ? $2 : lo; hi = (n == 1 || $2 > hi) ? $2 : hi;
              llo = (n == 1 || $4 < llo) ? $4 : llo; lhi = (n == 1 || $4 > lhi) ? $4 : lhi }
    END {
      if (n == 0) { printf "%s | 0 | - | - | -\n", b; exit }
      printf "%s | %d | %.0f ms (%.0f to %.0f) | %.0f ms | %.0f to %.0f\n", b, n, median(w, n), lo, hi, median(c, n), llo, lhi
    }' "$results"
done
