#!/usr/bin/env bash
# Benchmark of the orvo tool (not a test): tags, reads and renames N MP3 files given through a
# file list, prints files per second, and runs the same work with mutagen's mid3v2 and kid3-cli
# on the same files for comparison, where they are installed (Debian: python3-mutagen,
# kid3-cli). It also runs orvo on 4N files to show whether its cost grows linearly.
#
#   bench/bench.sh                      uses build/bin/orvo, N=1000
#   N=2000 ORVO=/path/orvo bench/bench.sh
#   ORVO_BEFORE=/path/older/orvo bench/bench.sh   adds an older build side by side
#
# Every tool works on a fresh copy of the files, in a temporary folder on the same disk.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
ORVO=${ORVO:-$top/build/bin/orvo}
N=${N:-1000}
source_mp3=$top/tests/tool/fixtures/tone.mp3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_set NAME COUNT: COUNT untagged MP3 files named "NNNN - Band - Song NNNN.mp3", and a
# file list NAME.txt as the front end writes it (quoted paths, CR LF, an empty last line).
make_set() {
    local dir=$work/$1 i name
    rm -rf "$dir"
    mkdir -p "$dir"
    for ((i = 1; i <= $2; i++)); do
        printf -v name '%04d - Band - Song %04d.mp3' "$i" "$i"
        cp "$source_mp3" "$dir/$name"
    done
    { for f in "$dir"/*.mp3; do printf '"%s"\r\n' "$f"; done; printf '\r\n'; } >"$work/$1.txt"
}

# measure LABEL COUNT COMMAND...: runs the command once and prints files per second.
measure() {
    local label=$1 count=$2 start end
    shift 2
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    awk -v l="$label" -v n="$count" -v ns="$((end - start))" \
        'BEGIN { s = ns / 1e9; printf "%-44s %8.3f s %10.0f files/s\n", l, s, n / s }'
}

orvo_runs() { # orvo_runs LABEL BINARY
    local label=$1 bin=$2
    make_set "$label" "$N"
    local list=@$work/$label.txt
    measure "$label write (new tags)" "$N" "$bin" "$list" --artist "Bench Artist" \
        --album "Bench Album" --title "Bench Title"
    measure "$label write (change tags)" "$N" "$bin" "$list" --artist "Other Artist"
    measure "$label read" "$N" "$bin" "$list"
    measure "$label rename" "$N" "$bin" "$list" --rename "T N" --scheme "N - A - T"
}

echo "orvo benchmark: $N MP3 files of $(stat -c %s "$source_mp3") bytes each, $(nproc) cores"
orvo_runs orvo "$ORVO"
if [ -n "${ORVO_BEFORE:-}" ]; then
    orvo_runs before "$ORVO_BEFORE"
fi

make_set linear $((4 * N))
measure "orvo write, $((4 * N)) files (linear: same rate)" $((4 * N)) "$ORVO" "@$work/linear.txt" \
    --artist "Bench Artist" --album "Bench Album" --title "Bench Title"

if command -v mid3v2 >/dev/null; then
    make_set mid3v2 "$N"
    measure "mid3v2 write (new tags)" "$N" mid3v2 -a "Bench Artist" -A "Bench Album" \
        -t "Bench Title" "$work"/mid3v2/*.mp3
    measure "mid3v2 write (change tags)" "$N" mid3v2 -a "Other Artist" "$work"/mid3v2/*.mp3
    measure "mid3v2 -l read" "$N" mid3v2 -l "$work"/mid3v2/*.mp3
else
    echo "mid3v2 not installed (Debian: python3-mutagen)"
fi

if command -v kid3-cli >/dev/null; then
    make_set kid3 "$N"
    measure "kid3-cli write (new tags)" "$N" kid3-cli -c "set artist 'Bench Artist'" \
        -c "set album 'Bench Album'" -c "set title 'Bench Title'" "$work"/kid3/*.mp3
    measure "kid3-cli rename (fromtag)" "$N" kid3-cli -c "fromtag '%{title} %{track}' 2" \
        "$work"/kid3/*.mp3
    make_set kid3half $((N / 2))
    measure "kid3-cli write, $((N / 2)) files" $((N / 2)) kid3-cli -c "set artist 'Bench'" \
        "$work"/kid3half/*.mp3
else
    echo "kid3-cli not installed (Debian: kid3-cli)"
fi
