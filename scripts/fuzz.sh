#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in a build folder of their own and runs each
# over its corpus, one after the other.
#   scripts/fuzz.sh [SECONDS]   each target for SECONDS (default 600); the corpus grows in
#                               build-fuzz/corpus/<target>, findings land in build-fuzz/findings
#   scripts/fuzz.sh --smoke     each target for a few seconds over its seeds: the test command's run
# Exit status 1 when a target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
smoke=0
if [[ "${1:-}" == "--smoke" ]]; then
    smoke=1
    seconds=${QUILLON_FUZZ_SMOKE_SECONDS:-4}
elif [[ -n "${1:-}" ]]; then
    seconds=$1
fi
build=${QUILLON_FUZZ_BUILD:-build-fuzz}

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
    -DQUILLON_FUZZ=ON -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF >/dev/null

# Each target and where its seeds come from.
declare -A seeds=(
    [index_fill_fuzz]="fuzz/seeds/index_fill"
    [category_reply_fuzz]="fuzz/seeds/category_reply"
    [server_time_fuzz]="fuzz/seeds/server_time"
    [nzb_text_fuzz]="tests/data/nzb"
    [yenc_article_fuzz]="tests/data/yenc"
    [rar_headers_fuzz]="tests/data/rar"
    [zip_archive_fuzz]="tests/data/zip"
    [settings_fuzz]="fuzz/seeds/settings"
    [title_filters_fuzz]="fuzz/seeds/title_filters"
    [word_bar_fuzz]="fuzz/seeds/word_bar"
)
targets=(${QUILLON_FUZZ_TARGETS:-${!seeds[@]}})
cmake --build "$build" -j"${QUILLON_FUZZ_JOBS:-2}" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/findings"
failed=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/${target%_fuzz}"
    mkdir -p "$corpus"
    find "${seeds[$target]}" -maxdepth 1 -type f -size -2M -exec cp -n {} "$corpus/" \;
    log="$build/findings/${target}.log"
    echo "== $target: ${seconds} s over $(ls "$corpus" | wc -l) inputs"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=1048576 \
        -print_final_stats=1 -artifact_prefix="$build/findings/${target}-" "$corpus" >"$log" 2>&1; then
        echo "$target found something; see $log"
        tail -n 30 "$log"
        failed=1
    else
        grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov: " "$log" | tail -n 3 || true
    fi
    if [[ $smoke == 1 ]]; then
        rm -rf "$corpus" # the smoke run leaves no corpus behind
    fi
done
exit $failed
