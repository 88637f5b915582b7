#!/bin/bash
# Runs a libFuzzer campaign for each loader target of a clang asan build, a few
# at once, each with its format's dictionary (dict/NAME.dict), memory limits
# and a time budget. New inputs go to OUT/NAME/corpus, findings to
# OUT/NAME/artifacts; the seed corpus in corpus/NAME is read, never written.
#   fuzz/run_campaigns.sh BUILD_DIR OUT_DIR [SECONDS] [JOBS] [TARGETS...]
set -u
build=$1; out=$2; seconds=${3:-180}; jobs=${4:-3}
shift 4 2>/dev/null || shift $#
here=$(cd "$(dirname "$0")" && pwd)
targets=${*:-"loader_bmp loader_pnm loader_tga loader_pcx loader_ras loader_gif loader_ico
 loader_jpg loader_png loader_tif loader_qvi loader_psd loader_lbm loader_pcd pcd_decoder"}
run_one() {
    name=$1
    mkdir -p "$out/$name/corpus" "$out/$name/artifacts"
    dict=""
    [ -f "$here/dict/$name.dict" ] && dict="-dict=$here/dict/$name.dict"
    "$build/fuzz/libfuzzer/fuzz_$name" $dict -max_total_time="$seconds" -rss_limit_mb=2048 \
        -malloc_limit_mb=1024 -timeout=10 -max_len=65536 -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -print_final_stats=1 \
        -artifact_prefix="$out/$name/artifacts/" \
        "$out/$name/corpus" "$here/corpus/$name" >"$out/$name/log" 2>&1
    echo "$name: exit $? $(ls "$out/$name/artifacts" | wc -l) findings"
}
running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n 2>/dev/null || wait
        running=$((running - 1))
    fi
done
wait
