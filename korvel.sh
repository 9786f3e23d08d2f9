#!/usr/bin/env bash
# Korvel's two everyday commands, from a fresh Debian 12 machine:
#   ./korvel.sh play   install what is missing, build, and start the game
#   ./korvel.sh test   install what is missing, build, and run every test (also under the sanitizers,
#                      and each fuzz target for a short while)
# and a longer fuzzing run:
#   ./korvel.sh fuzz [SECONDS]   each fuzz target for SECONDS (default 600)
set -euo pipefail
cd "$(dirname "$0")"

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-mixer-dev libssl-dev
  libcurl4-openssl-dev nlohmann-json3-dev libutf8proc-dev libwxgtk3.2-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils libx11-dev clang
  libclang-rt-14-dev python3 openssl speech-dispatcher g++-mingw-w64-x86-64-posix)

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

build() {  # build DIR [cmake options...]
  local dir="$1"
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

FUZZ_TARGETS=(fuzz_config_loader fuzz_text_reader)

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

case "${1:-}" in
  play)
    install_missing "${BUILD_PACKAGES[@]}"
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=OFF
    shift
    exec ./build/korvel "$@"
    ;;
  test)
    install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_BUILD_TESTS=ON
    (cd build-test && ctest --output-on-failure -j "$(nproc)")
    fuzz 20
    # The packaged layout: installed into a temporary prefix, the game must find its data.
    bash tests/e2e/packaged_install.sh . build-test/xwin
    # The unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BUILD_TESTS=ON
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --output-on-failure -j "$(nproc)" -L unit)
    ;;
  fuzz)
    install_missing "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
    fuzz "${2:-600}"
    ;;
  *)
    echo "usage: $0 play|test|fuzz [seconds]" >&2
    exit 2
    ;;
esac
