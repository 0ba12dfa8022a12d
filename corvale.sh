#!/usr/bin/env bash
# Installs what is missing on Debian 12, builds Corvale, then starts it or runs its tests.
#   ./corvale.sh run             build and start the toolbox (outputs land in the current folder)
#   ./corvale.sh test            build and run every test
#   ./corvale.sh test-sanitized  the tests again under AddressSanitizer and UBSan
#   ./corvale.sh fuzz [--short | SECONDS]
#                                every fuzz target over its seeds, then SECONDS more each
#                                (--short: 15, as CI runs it; default 600; fuzz/README.md)
#   ./corvale.sh bench [--quick] [OPTION ...]
#                                time every tool against cp; the options go to bench/bench.py
#                                (bench/README.md)
# CORVALE_JOBS sets how many compile jobs a build runs (default: every core; for the fuzz
# targets, 2).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
packages=(cmake ninja-build g++ qt6-base-dev libgl-dev fonts-dejavu-core)
# The fuzz targets: clang and its libFuzzer runtime.
fuzz_packages=(clang libclang-rt-14-dev)
# The fault tests' small copy-on-write disk, an XFS image that they mount (as root).
test_packages=(xfsprogs)

install_missing() {
    local missing=() p
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
}

# apt-get as root, asking nothing. On a freshly booted machine the system's daily upgrade often
# holds apt's locks for minutes, so while apt-get fails naming one of its lock files (the path is
# in the message in every language), it is tried again every 5 seconds for up to five minutes;
# after that its own message stands. apt-get's DPkg::Lock::Timeout would wait for dpkg's lock
# only, not for the package lists' lock that "update" takes.
apt_get() {
    local sudo=() errors status deadline=$((SECONDS + 300))
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    errors=$(mktemp)
    while :; do
        status=0
        # Its output shows as it comes; a copy of its errors is kept to look for a lock's path.
        { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 >&3 3>&- |
            tee "$errors" >&2; } 3>&1 || status=$?
        if [ "$status" -eq 0 ] || [ "$SECONDS" -ge "$deadline" ] ||
            ! grep -qF -e /var/lib/dpkg/lock -e /var/lib/apt/lists/lock \
                -e /var/cache/apt/archives/lock "$errors"; then
            break
        fi
        echo "Another package run holds apt's lock; trying again in 5 seconds." >&2
        sleep 5
    done
    rm -f "$errors"
    return "$status"
}

build() {
    local dir=$1
    shift
    cmake -S "$root" -B "$root/$dir" -G Ninja "$@"
    cmake --build "$root/$dir" -j "${CORVALE_JOBS:-$(nproc)}"
}

# Every test runs offscreen: tests/CMakeLists.txt sets that for each one.
run_tests() {
    local dir=$1
    ctest --test-dir "$root/$dir" --output-on-failure -j "$(nproc)"
}

# Sourced (as the set-up's test does), it only defines the functions above.
[[ ${BASH_SOURCE[0]} == "$0" ]] || return 0

case "${1:-}" in
run)
    install_missing
    build build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    exec "$root/build-release/corvale"
    ;;
test)
    install_missing "${test_packages[@]}"
    build build -DCMAKE_BUILD_TYPE=Debug
    run_tests build
    ;;
test-sanitized)
    install_missing "${test_packages[@]}"
    build build-sanitized -DCMAKE_BUILD_TYPE=Debug -DCORVALE_SANITIZE=ON
    UBSAN_OPTIONS=print_stacktrace=1 run_tests build-sanitized
    ;;
fuzz)
    case "${2:-}" in
    --short) seconds=15 ;;
    "") seconds=600 ;;
    *[!0-9]* | 0*)
        echo "usage: $0 fuzz [--short | SECONDS]" >&2
        exit 2
        ;;
    *) seconds=$2 ;;
    esac
    install_missing "${fuzz_packages[@]}"
    "$root/fuzz/run.sh" "$seconds"
    ;;
bench)
    shift
    install_missing python3
    build build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCORVALE_BENCH=ON
    exec python3 "$root/bench/bench.py" --driver "$root/build-bench/bench/corvale_bench" "$@"
    ;;
*)
    echo "usage: $0 run | test | test-sanitized | fuzz [--short | SECONDS]" \
        "| bench [--quick] [OPTION ...]" >&2
    exit 2
    ;;
esac
