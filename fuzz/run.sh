#!/usr/bin/env bash
# A longer run of one fuzz target: fuzz/run.sh TARGET [SECONDS]
# TARGET is one of cp932, answer_file, windows_path, command_line,
# install_sequence. Builds with clang in build-fuzz/; new inputs are kept in
# build-fuzz/fuzz/corpus/TARGET, crashes in build-fuzz/fuzz/TARGET-*.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET [SECONDS]}
seconds=${2:-600}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLVRD_SANITIZE=ON -DLVRD_TESTS=OFF >/dev/null
cmake --build build-fuzz --target "${target}_fuzz"
mkdir -p "build-fuzz/fuzz/corpus/$target"
exec "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" \
  -artifact_prefix="build-fuzz/fuzz/$target-" "build-fuzz/fuzz/corpus/$target" "fuzz/corpus/$target"
