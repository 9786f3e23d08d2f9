#!/usr/bin/env bash
# Korvel's two everyday commands, from a fresh Debian 12 machine:
#   ./korvel.sh play   install what is missing, build, and start the game
#   ./korvel.sh test   install what is missing, build, and run every test (also under the sanitizers,
#                      and each fuzz target for a short while)
# the quick loop after a change (seconds after a one-line edit):
#   ./korvel.sh check  the layering and formatting checks, the build-test build, the unit tests
# and a longer fuzzing run, the benchmarks:
#   ./korvel.sh fuzz [SECONDS]   each fuzz target for SECONDS (default 600)
#   ./korvel.sh bench [RUNS]     every benchmark RUNS times (default 1), figures as medians over the runs
#   ./korvel.sh soak [MINUTES]   two games play each other under Xvfb for MINUTES (default 10)
# and the Windows game, built here with mingw-w64:
#   ./korvel.sh windows          builds dist/korvel-VERSION-windows.zip (Korvel-VERSION/: korvel.exe, its DLLs,
#                                the data in _internal/)
# and the Linux package:
#   ./korvel.sh deb              builds dist/korvel_<version>_amd64.deb (tools/linux/build_deb.sh)
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libssl-dev
  libcurl4-openssl-dev nlohmann-json3-dev libutf8proc-dev libwxgtk3.2-dev libminiupnpc-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils libx11-dev clang
  libclang-rt-14-dev python3 openssl speech-dispatcher g++-mingw-w64-x86-64-posix
  ccache x11-xkb-utils miniupnpc clang-format-14)
# The Windows build: the cross compiler, what builds the libraries from Debian's source packages, the zip.
# python3 draws the icon; osslsigncode signs when a certificate is given.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake ninja-build pkg-config make perl
  dpkg-dev xz-utils zip unzip ccache python3 osslsigncode)
# And what runs it: Wine (64-bit) under Xvfb; openssl makes the signing test's certificate.
# SoftHSM, OpenSSL's PKCS#11 engine and pkcs11-tool stand in for a signing token in the signing test.
WINE_PACKAGES=(wine wine64 xvfb xdotool openssl softhsm2 libengine-pkcs11-openssl opensc)
# The Linux package: dpkg-shlibdeps and dpkg-deb; and what checks it.
DEB_PACKAGES=(dpkg-dev binutils ccache)
DEB_TEST_PACKAGES=(lintian desktop-file-utils appstream)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# ccache, where installed, keeps compiled objects outside the checkout (keyed by their inputs), so a fresh
# clone rebuilds only what changed; paths are taken relative to the checkout, so clones share it.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

build() {  # build DIR [cmake options...]
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

# The checks that need no build: the folders of src/ depend one way (a lower one never includes a higher
# one), and one formatting rule holds for the C++ tree (.clang-format; `clang-format-14 -i FILE` applies it).
static_checks() {
  python3 tools/check_layers.py
  { git ls-files -z '*.cpp' '*.h' 2>/dev/null || find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0; } |
    xargs -0 clang-format-14 --dry-run --Werror
}

FUZZ_TARGETS=(fuzz_config_loader fuzz_text_reader fuzz_records_file fuzz_menu_file fuzz_protocol fuzz_chat_editor
  fuzz_discovery)

# fuzz SECONDS: builds the fuzz targets with clang and runs each for SECONDS from its seed corpus
# (tests/fuzz/corpus/<target>); what a run learns is kept in build-fuzz/corpus/<target>.
fuzz() {
  local seconds="$1"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON \
    -DKORVEL_BUILD_TESTS=OFF >/dev/null
  cmake --build build-fuzz -j "$(nproc)" --target "${FUZZ_TARGETS[@]}"
  for t in "${FUZZ_TARGETS[@]}"; do
    mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
    if ! "./build-fuzz/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$t/" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      >"build-fuzz/$t.log" 2>&1; then
      tail -n 60 "build-fuzz/$t.log" >&2
      echo "fuzz: $t found a failure; the input is in build-fuzz/findings/$t/" >&2
      return 1
    fi
    echo "fuzz: $t: $(grep -m1 '^Done' "build-fuzz/$t.log" || echo done), no finding"
  done
}

# bench RUNS: the in-process benchmarks (bench/, Google Benchmark, on SDL's dummy drivers) and the
# whole-process ones (bench/process_bench.sh, the game under Xvfb), each RUNS times; prints the medians.
bench() {
  local runs="$1" dir=build-bench
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=ON >/dev/null
  cmake --build "$dir" -j "$(nproc)" --target korvel korvel_bench xwin
  echo "== in-process benchmarks ($runs run(s); with several, the median of each figure)"
  local gb_runs=()
  [ "$runs" -gt 1 ] && gb_runs=(--benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true)
  "./$dir/bench/korvel_bench" "${gb_runs[@]}" --benchmark_counters_tabular=false "${BENCH_FILTER[@]}"
  echo "== whole-process benchmarks ($runs run(s))"
  local out="$dir/process_bench.txt"
  : >"$out"
  for _ in $(seq 1 "$runs"); do
    bash bench/process_bench.sh "./$dir/korvel" assets | tee -a "$out"
  done
  if [ "$runs" -gt 1 ]; then
    echo "== medians over $runs runs"
    # "process: NAME: VALUE UNIT..." lines, sorted by NAME then VALUE, so each group's middle is its median
    # (plain awk: Debian's default awk has no sort of its own).
    sed -n -E 's/^process: ([^:]*): ([0-9.]+) (.*)$/\1\t\2\t\3/p' "$out" | sort -t "$(printf '\t')" -k1,1 -k2,2g |
      awk -F'\t' '{ name[NR] = $1; v[NR] = $2; u[NR] = $3 }
        END { i = 1; while (i <= NR) { j = i; while (j < NR && name[j + 1] == name[i]) j++
              m = j - i + 1; mid = i + int((m - 1) / 2); med = m % 2 ? v[mid] : (v[mid] + v[mid + 1]) / 2
              printf "process: %s: %s %s\n", name[i], med, u[i]; i = j + 1 } }'
  fi
}

case "${1:-}" in
  play)
    install_missing "${BUILD_PACKAGES[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=OFF
    shift
    exec ./build/korvel "$@"
    ;;
  check)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    static_checks
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=ON
    (cd build-test && ctest --output-on-failure -j "$(nproc)" -L unit)
    ;;
  test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    static_checks
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=ON
    # The unit tests first: a broken one stops the run before minutes of whole-process tests.
    (cd build-test && ctest --output-on-failure -j "$(nproc)" -L unit)
    (cd build-test && ctest --output-on-failure -j "$(nproc)" -LE unit)
    # The unit tests once more, all in one process as under Wine, in an order shuffled anew each run: a test
    # that leaves state behind fails here, next to the test it leaked into. gtest prints the seed ("Randomizing
    # tests' orders with a seed of N"); --gtest_shuffle --gtest_random_seed=N plays that order again.
    (cd build-test/tests && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./korvel_tests --gtest_shuffle)
    fuzz 20
    # The packaged layout: installed into a temporary prefix, the game must find its data.
    bash tests/e2e/packaged_install.sh . build-test/xwin
    # The Linux package, built with test secrets (most of it comes from ccache, compiled for build-test with
    # the same flags), checked by lintian and the desktop's validators, then unpacked and played with a
    # scratch home.
    install_missing "${DEB_PACKAGES[@]}" "${DEB_TEST_PACKAGES[@]}"
    deb="$(KORVEL_CONFIG_SECRET_V2=packaged-test-secret-v2x KORVEL_CONFIG_SECRET_V1=packaged-test-secret-v1.0x \
      bash tools/linux/build_deb.sh build-deb-test build-deb-test/dist | tail -n 1)"
    bash tests/e2e/deb_package.sh . build-test/xwin "$deb"
    # The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_TESTS=ON
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j "$(nproc)" -L unit)
    # The Windows game: its unit tests and the whole-process tests under Wine (KORVEL_WINDOWS_TESTS=0
    # leaves them out, for a quick run on a machine without the time to build the Windows libraries).
    if [ "${KORVEL_WINDOWS_TESTS:-1}" != 0 ]; then
      install_missing "${WINDOWS_PACKAGES[@]}" "${WINE_PACKAGES[@]}"
      bash tests/e2e/wine/run.sh build-test
    fi
    ;;
  deb)
    install_missing "${BUILD_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    bash tools/linux/build_deb.sh
    ;;
  windows)
    install_missing "${WINDOWS_PACKAGES[@]}"
    bash tools/windows/build_windows.sh zip
    ;;
  bench)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    BENCH_FILTER=()
    [ -n "${KORVEL_BENCH_FILTER:-}" ] && BENCH_FILTER=(--benchmark_filter="$KORVEL_BENCH_FILTER")
    bench "${2:-1}"
    ;;
  soak)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_BUILD_TESTS=ON >/dev/null
    cmake --build build-bench -j "$(nproc)" --target korvel xwin titlelog stallwatch
    bash bench/soak.sh ./build-bench/korvel "${2:-10}"
    ;;
  fuzz)
    install_missing "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
    fuzz "${2:-600}"
    ;;
  *)
    echo "usage: $0 play | check | test | windows | deb | fuzz [SECONDS] | bench [RUNS] | soak [MINUTES]" >&2
    exit 2
    ;;
esac
