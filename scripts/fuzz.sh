#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a scratch
# copy of its seed corpus (fuzz/corpus/<target>/ is never changed). Exits non-zero when a
# target crashes or breaks a property; the input that did it stays in
# <build>/findings/<target>/ and reproduces with `<build>/bin/fuzz_<target> <file>`.
#
# Environment: VEXMIRE_FUZZ_BUILD_DIR (default build/fuzz), VEXMIRE_FUZZ_SECONDS per target
# (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEXMIRE_FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${VEXMIRE_FUZZ_SECONDS:-60}
targets=(archive card_record dat definition import_card master_list settings)
# libarchive's 7z reader reserves what a header claims (a 221-byte input asks calloc for
# 4.4 GiB, of which it touches about 600 MiB): that is the library's, not a finding of ours.
# The archive target may reserve more; the RSS limit still stops what is really used.
declare -A options=([archive]="-malloc_limit_mb=8192")
# It also asks malloc at once for what a damaged header claims (4 TiB and 16 GiB seen, and
# about 2 GiB that it then touched under AddressSanitizer, which the release build does not:
# 14 MiB resident there). Above 1 GiB a null answer lets the library fail the read, as it
# checks for; nothing of ours asks for that much.
declare -A asan_options=([archive]="allocator_may_return_null=1:max_allocation_size_mb=1024")

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (scripts/install-dependencies.sh installs it)" >&2
  exit 1
fi

echo "== building the fuzzers in $build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXMIRE_BUILD_FUZZERS=ON -DVEXMIRE_BUILD_TESTS=OFF -DVEXMIRE_BUILD_BENCH=OFF \
  -DVEXMIRE_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
  corpus="$scratch/$target"
  findings="$build/findings/$target"
  log="$build/findings/$target.log"
  rm -rf "$findings" && mkdir -p "$findings"
  cp -R "$root/fuzz/corpus/$target" "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  status=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1${asan_options[$target]:+:${asan_options[$target]}}} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$build/bin/fuzz_$target" ${options[$target]:-} -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
  # The last status line holds the coverage, the final statistics the executions.
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::(number_of_executed_units|average_exec_per_sec)' "$log" || true
  seeds=$(find "$root/fuzz/corpus/$target" -type f | wc -l)
  echo "   corpus: $seeds seeds, $(find "$corpus" -type f | wc -l) inputs after the run"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target FAILED (exit $status); log: $log" >&2
    grep -E 'ERROR: |property failed|runtime error|Test unit written to' "$log" >&2 || tail -n 30 "$log" >&2
    failed+=("$target")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "fuzzing found problems in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing found nothing"
