#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark of the orvo tool (not a test). It times orvo and mid3v2 (mutagen), the fastest peer,
# on the same files and prints one table of medians:
#   small   N MP3 files of the test fixture (2.6 KB): new tags, a tag changed, reading, renaming
#   linear  new tags on 4N of them: the same rate shows that the cost grows linearly
#   mp3     BIG MP3 files of about 5.8 MB (4 minutes of pink noise at 192 kbit/s): a new tag;
#           the tag just written changed; the encoder's tag (ID3v2.3, 1 KiB of padding) changed
#   flac    FLACS FLAC files of about 19 MB, with the 8 KiB of padding the reference encoder
#           leaves: new fields, and those fields changed
#   ogg     BIG Ogg Vorbis files of about 4 MB (quality 6): new fields, and those fields changed
# mid3v2 writes in place and never flushes; "+sync" is mid3v2 followed by a sync of the file
# system, the same work made durable as orvo makes it. For FLAC and Ogg the peer is mutagen's
# Python API in one process, as mid3v2 is for MP3. kid3-cli, where installed, gets a column on
# the small files. ORVO_BEFORE adds an older build of orvo on the same cases and the ratio
# new/before. Each run of orvo keeps its journal for undo (in $work/.state, on the same file
# system).
#
# Where: as root, on a journaled ext4 image (data=ordered) sized for the cases, loop-mounted in a
# scratch folder; otherwise, or with --here, on the current folder's file system. The table says
# which. The scratch folder is made in the current folder and removed at the end with the image.
# Every tool works on fresh copies, and the file system is synced before each timed run, so that
# no tool pays for flushing what the copying left.
#
#   bench/bench.sh                    build/bin/orvo; N=1000 BIG=300 FLACS=100 REPEAT=5
#   ORVO_BEFORE=/path/to/older/orvo bench/bench.sh
#   CASES="mp3 flac" BIG=100 REPEAT=3 ORVO=/path/to/orvo bench/bench.sh
#   bench/bench.sh --install          as root: first installs what is missing with apt-get
#
# Needs (not test dependencies): python3-mutagen for the peer, and sox and lame too for the large
# files (Debian: apt-get install sox libsox-fmt-base lame python3-mutagen); kid3-cli is optional.
# What is missing is named at the start, and the cases or columns that need it are left out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
ORVO=${ORVO:-$top/build/bin/orvo}
ORVO_BEFORE=${ORVO_BEFORE:-}
N=${N:-1000}
BIG=${BIG:-300}
FLACS=${FLACS:-100}
REPEAT=${REPEAT:-5}
CASES=${CASES:-small linear mp3 flac ogg}
small_mp3=$top/tests/tool/fixtures/tone.mp3

here=false
install=false
for arg; do
    case $arg in
    --here) here=true ;;
    --install) install=true ;;
    -h | --help)
        sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "bench.sh: unknown argument $arg (see --help)" >&2
        exit 2
        ;;
    esac
done
for bin in "$ORVO" ${ORVO_BEFORE:+"$ORVO_BEFORE"}; do
    [ -x "$bin" ] || {
        echo "bench.sh: $bin is not a program (build it, or set ORVO / ORVO_BEFORE)" >&2
        exit 2
    }
done

say() { echo "bench: $*" >&2; }
have() { command -v "$1" >/dev/null 2>&1; }
wanted() { [[ " $CASES " == *" $1 "* ]]; }

# The Python that has mutagen: mid3v2's own, which need not be the first python3 on the PATH.
find_python() {
    local py
    for py in /usr/bin/python3 python3; do
        if have "$py" && "$py" -c 'import mutagen' 2>/dev/null; then
            echo "$py"
            return
        fi
    done
}

missing_packages() {
    local packages=()
    have sox || packages+=(sox libsox-fmt-base)
    have lame || packages+=(lame)
    if ! have mid3v2 || [ -z "$(find_python)" ]; then
        packages+=(python3-mutagen)
    fi
    echo "${packages[@]}"
}

missing=$(missing_packages)
if [ -n "$missing" ] && $install; then
    [ "$(id -u)" = 0 ] || {
        echo "bench.sh: --install needs root" >&2
        exit 2
    }
    apt-get update -qq
    # shellcheck disable=SC2086 # one word per package
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    missing=$(missing_packages)
fi
python=$(find_python)
peer=false
if have mid3v2 && [ -n "$python" ]; then peer=true; fi
large=false
if have sox && have lame && $peer; then large=true; fi
kid3=false
if have kid3-cli; then kid3=true; fi
if [ -n "$missing" ]; then
    say "missing: $missing (Debian: apt-get install $missing, or bench/bench.sh --install as root)"
    $peer || say "without mid3v2 (python3-mutagen) the peer's columns stay empty"
    $large || say "without sox, lame and python3-mutagen the mp3, flac and ogg cases are left out"
fi
$kid3 || say "kid3-cli not installed: no column for it (Debian: kid3-cli)"

scratch=$(mktemp -d "$PWD/orvo-bench.XXXXXX")
mnt=
cleanup() {
    if [ -n "$mnt" ] && mountpoint -q "$mnt"; then
        umount "$mnt" || umount -l "$mnt"
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- inputs -----------------------------------------------------------------------------------

# Seeds of the large cases, made once: the same pink noise (fixed random numbers) in each format.
make_seeds() {
    local s=$scratch/seeds
    mkdir -p "$s"
    sox -R -n -r 44100 -c 2 -b 16 "$s/noise.wav" synth 240 pinknoise vol 0.3
    if wanted mp3; then
        lame --silent -b 192 "$s/noise.wav" "$s/plain.mp3"
        lame --silent -b 192 --add-id3v2 --pad-id3v2-size 1024 --ta "Seed Artist" \
            --tl "Seed Album" --tt "Seed Title" "$s/noise.wav" "$s/tagged.mp3"
    fi
    if wanted flac; then
        sox "$s/noise.wav" --comment "" "$s/plain.flac"
        "$python" - "$s/plain.flac" <<'EOF'
import sys
from mutagen.flac import FLAC
FLAC(sys.argv[1]).save(padding=lambda info: 8192)
EOF
    fi
    if wanted ogg; then
        sox "$s/noise.wav" --comment "" -C 6 "$s/plain.ogg"
    fi
    rm "$s/noise.wav"
}

# make_set NAME SEED COUNT: COUNT copies of SEED named "NNNN - Band - Song NNNN.EXT" in a fresh
# folder $work/NAME, and $work/NAME.txt, the file list as the front end writes it (quoted paths,
# CR LF, an empty last line). The names are hard links to the seed in a scratch folder, made once,
# so that each set is one cp.
make_set() {
    local name=$1 seed=$2 count=$3 ext=${2##*.} i file
    local links=$scratch/links/${seed##*/}-$count
    if [ ! -d "$links" ]; then
        mkdir -p "$links"
        for ((i = 1; i <= count; i++)); do
            printf -v file '%04d - Band - Song %04d.%s' "$i" "$i" "$ext"
            ln "$seed" "$links/$file"
        done
    fi
    rm -rf "${work:?}/$name"
    cp -R "$links" "$work/$name"
    { for file in "$work/$name"/*."$ext"; do printf '"%s"\r\n' "$file"; done; printf '\r\n'; } \
        >"$work/$name.txt"
}

# ---- file system ------------------------------------------------------------------------------

# mount_image MIB: a new ext4 image of MIB MiB, loop-mounted at $scratch/fs. Its room is
# reserved on the disk beneath, so that the first tool to write does not pay for that; inode
# tables and journal are written at once, so that no background initialisation runs during the
# timings.
mount_image() {
    local img=$scratch/fs.img
    if [ "$(id -u)" != 0 ]; then
        fs_note="no image mounted (not root)"
        return 1
    fi
    mkdir "$scratch/fs"
    fallocate -l "${1}M" "$img" 2>/dev/null || truncate -s "${1}M" "$img"
    if ! mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$img" ||
        ! mount -o loop "$img" "$scratch/fs"; then
        fs_note="no image mounted (mkfs.ext4 or mount failed)"
        return 1
    fi
    mnt=$scratch/fs
}

# What the folder's file system is, and for ext4 whether it journals.
describe_fs() {
    local source type dev mode
    read -r source type < <(findmnt -n -o SOURCE,FSTYPE --target "$1")
    dev=${source##*/}
    if [ "$type" != ext4 ]; then
        echo "$type on $source"
    elif [ ! -r "/proc/fs/ext4/$dev/options" ]; then
        echo "ext4 on $source (journal mode not readable)"
    elif mode=$(grep '^data=' "/proc/fs/ext4/$dev/options"); then
        echo "ext4 on $source, journaled ($mode)"
    else
        echo "ext4 on $source without a journal"
    fi
}

# The largest set that the chosen cases hold at one time, in MiB.
largest_set_mib() {
    local s=$scratch/seeds largest=$((4 * N * $(stat -c %s "$small_mp3")))
    local set group seed count bytes
    for set in "mp3 $s/tagged.mp3 $BIG" "flac $s/plain.flac $FLACS" "ogg $s/plain.ogg $BIG"; do
        read -r group seed count <<<"$set"
        if $large && wanted "$group"; then
            bytes=$(($(stat -c %s "$seed") * count))
            largest=$((bytes > largest ? bytes : largest))
        fi
    done
    echo $((largest / 1048576 + 1))
}

# ---- timing -----------------------------------------------------------------------------------

declare -A label=() files=() times=() failed=()
rows=()
add_row() { # add_row KEY LABEL FILES
    rows+=("$1")
    label[$1]=$2
    files[$1]=$3
}

# timed KEY TOOL COMMAND...: runs the command after syncing the file system of the sets and adds
# its time to the row's cell of TOOL; a failure marks the cell and shows the command's first lines.
timed() {
    local key=$1 tool=$2 start end status=0
    shift 2
    sync -f "$work"
    start=$(date +%s%N)
    "$@" >/dev/null 2>"$scratch/err" || status=$?
    end=$(date +%s%N)
    last=$((end - start))
    times[$key|$tool]+=" $last"
    if [ "$status" != 0 ]; then
        failed[$key|$tool]=1
        say "$tool failed in \"${label[$key]}\" (status $status):"
        head -3 "$scratch/err" >&2
    fi
}

# peer KEY COMMAND...: the peer's time, and (cell "sync") the same followed by a sync.
peer() {
    local key=$1 start end
    shift
    timed "$key" mid3v2 "$@"
    start=$(date +%s%N)
    sync -f "$work"
    end=$(date +%s%N)
    times[$key|sync]+=" $((last + end - start))"
}

# mutagen_tag FIELD=VALUE... -- FILE...: what mid3v2 does for MP3, for FLAC and Ogg Vorbis.
mutagen_tag() {
    "$python" - "$@" <<'EOF'
import sys
import mutagen
args = sys.argv[1:]
cut = args.index("--")
fields = [a.split("=", 1) for a in args[:cut]]
for path in args[cut + 1:]:
    f = mutagen.File(path)
    for key, value in fields:
        f[key] = value
    f.save()
EOF
}

orvo_tools=(orvo)
[ -n "$ORVO_BEFORE" ] && orvo_tools+=(before)
bin_of() { if [ "$1" = orvo ]; then echo "$ORVO"; else echo "$ORVO_BEFORE"; fi; }
size_of() { numfmt --to=si --suffix=B "$(stat -c %s "$1")"; }

# ---- cases ------------------------------------------------------------------------------------

case_small() {
    local r t bin
    add_row small_new "MP3 $(size_of "$small_mp3"), new tag" "$N"
    add_row small_change "  tag changed" "$N"
    add_row small_read "  read" "$N"
    add_row small_rename "  renamed (orvo from names, kid3-cli from tags)" "$N"
    for ((r = 1; r <= REPEAT; r++)); do
        for t in "${orvo_tools[@]}"; do
            bin=$(bin_of "$t")
            make_set small "$small_mp3" "$N"
            timed small_new "$t" "$bin" "@$work/small.txt" --artist "Bench Artist" \
                --album "Bench Album" --title "Bench Title"
            timed small_change "$t" "$bin" "@$work/small.txt" --artist "Other Artist"
            timed small_read "$t" "$bin" "@$work/small.txt"
            timed small_rename "$t" "$bin" "@$work/small.txt" --rename "T N" --scheme "N - A - T"
        done
        if $peer; then
            make_set small "$small_mp3" "$N"
            peer small_new mid3v2 -a "Bench Artist" -A "Bench Album" -t "Bench Title" \
                "$work"/small/*.mp3
            peer small_change mid3v2 -a "Other Artist" "$work"/small/*.mp3
            timed small_read mid3v2 mid3v2 -l "$work"/small/*.mp3
        fi
        if $kid3; then
            make_set small "$small_mp3" "$N"
            timed small_new kid3 kid3-cli -c "set artist 'Bench Artist'" \
                -c "set album 'Bench Album'" -c "set title 'Bench Title'" "$work"/small/*.mp3
            timed small_rename kid3 kid3-cli -c "fromtag '%{title} %{track}' 2" "$work"/small/*.mp3
        fi
    done
    rm -rf "${work:?}/small"
}

case_linear() {
    local r t count=$((4 * N))
    add_row linear "MP3 $(size_of "$small_mp3"), new tag, 4x the files" "$count"
    for ((r = 1; r <= REPEAT; r++)); do
        for t in "${orvo_tools[@]}"; do
            make_set linear "$small_mp3" "$count"
            timed linear "$t" "$(bin_of "$t")" "@$work/linear.txt" --artist "Bench Artist" \
                --album "Bench Album" --title "Bench Title"
        done
        if $peer; then
            make_set linear "$small_mp3" "$count"
            peer linear mid3v2 -a "Bench Artist" -A "Bench Album" -t "Bench Title" \
                "$work"/linear/*.mp3
        fi
        if $kid3; then
            make_set linear "$small_mp3" "$count"
            timed linear kid3 kid3-cli -c "set artist 'Bench Artist'" \
                -c "set album 'Bench Album'" -c "set title 'Bench Title'" "$work"/linear/*.mp3
        fi
    done
    rm -rf "${work:?}/linear"
}

case_mp3() {
    local r t bin plain=$scratch/seeds/plain.mp3 tagged=$scratch/seeds/tagged.mp3
    add_row mp3_new "MP3 $(size_of "$plain"), new tag" "$BIG"
    add_row mp3_own "  the tag just written changed" "$BIG"
    add_row mp3_encoder "  the encoder's tag changed (ID3v2.3, 1 KiB padding)" "$BIG"
    for ((r = 1; r <= REPEAT; r++)); do
        for t in "${orvo_tools[@]}"; do
            bin=$(bin_of "$t")
            make_set mp3 "$plain" "$BIG"
            timed mp3_new "$t" "$bin" "@$work/mp3.txt" --artist "Bench Artist" \
                --album "Bench Album" --title "Bench Title"
            timed mp3_own "$t" "$bin" "@$work/mp3.txt" --artist "Other Artist"
            make_set mp3 "$tagged" "$BIG"
            timed mp3_encoder "$t" "$bin" "@$work/mp3.txt" --artist "Other Artist"
        done
        make_set mp3 "$plain" "$BIG"
        peer mp3_new mid3v2 -a "Bench Artist" -A "Bench Album" -t "Bench Title" "$work"/mp3/*.mp3
        peer mp3_own mid3v2 -a "Other Artist" "$work"/mp3/*.mp3
        make_set mp3 "$tagged" "$BIG"
        peer mp3_encoder mid3v2 -a "Other Artist" "$work"/mp3/*.mp3
    done
    rm -rf "${work:?}/mp3"
}

# case_vorbis KEY NAME SEED COUNT: FLAC and Ogg Vorbis, whose Vorbis comment is there but empty.
case_vorbis() {
    local key=$1 name=$2 seed=$3 count=$4 ext=${3##*.} r t bin
    add_row "${key}_new" "$name $(size_of "$seed"), new fields" "$count"
    add_row "${key}_own" "  those fields changed" "$count"
    for ((r = 1; r <= REPEAT; r++)); do
        for t in "${orvo_tools[@]}"; do
            bin=$(bin_of "$t")
            make_set "$key" "$seed" "$count"
            timed "${key}_new" "$t" "$bin" "@$work/$key.txt" --artist "Bench Artist" \
                --album "Bench Album" --title "Bench Title"
            timed "${key}_own" "$t" "$bin" "@$work/$key.txt" --artist "Other Artist"
        done
        make_set "$key" "$seed" "$count"
        peer "${key}_new" mutagen_tag artist="Bench Artist" album="Bench Album" \
            title="Bench Title" -- "$work/$key"/*."$ext"
        peer "${key}_own" mutagen_tag artist="Other Artist" -- "$work/$key"/*."$ext"
    done
    rm -rf "${work:?}/$key"
}

# ---- table ------------------------------------------------------------------------------------

# cell KEY TOOL: the median in seconds, "-" where the tool did not run; "!" marks a failed run.
cell() {
    local values=${times[$1|$2]:-}
    if [ -z "$values" ]; then
        echo -
        return
    fi
    echo "$values" | tr ' ' '\n' | sort -n | awk -v mark="${failed[$1|$2]:+!}" '
        NF { v[n++] = $1 }
        END { printf "%.3f%s", (n % 2 ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2) / 1e9, mark }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2fx", a / b; else printf "-" }'; }

print_table() {
    local key orvo before peer_s sync_s line head
    head=$(printf '%-55s %6s %8s' case files "orvo s")
    [ -n "$ORVO_BEFORE" ] && head+=$(printf ' %8s %10s' "before s" new/before)
    head+=$(printf ' %8s %8s %11s %11s' "mid3v2 s" "+sync s" orvo/mid3v2 orvo/+sync)
    $kid3 && head+=$(printf ' %10s' "kid3-cli s")
    echo "$head"
    for key in "${rows[@]}"; do
        orvo=$(cell "$key" orvo)
        line=$(printf '%-55s %6s %8s' "${label[$key]}" "${files[$key]}" "$orvo")
        if [ -n "$ORVO_BEFORE" ]; then
            before=$(cell "$key" before)
            line+=$(printf ' %8s %10s' "$before" "$(ratio "$orvo" "$before")")
        fi
        peer_s=$(cell "$key" mid3v2)
        sync_s=$(cell "$key" sync)
        line+=$(printf ' %8s %8s %11s %11s' "$peer_s" "$sync_s" "$(ratio "$orvo" "$peer_s")" \
            "$(ratio "$orvo" "$sync_s")")
        $kid3 && line+=$(printf ' %10s' "$(cell "$key" kid3)")
        echo "$line"
    done
}

# ---- run --------------------------------------------------------------------------------------

# The fixture is linked from the scratch folder like the other seeds, so it must lie there too.
mkdir -p "$scratch/seeds"
cp "$small_mp3" "$scratch/seeds/small.mp3"
small_mp3=$scratch/seeds/small.mp3
if $large && { wanted mp3 || wanted flac || wanted ogg; }; then
    say "making the large seed files"
    make_seeds
fi
fs_note=
if ! $here && mount_image $((2 * $(largest_set_mib) + 1024)); then
    work=$mnt/work
else
    $here && fs_note="--here"
    work=$scratch/work
fi
mkdir -p "$work"
# Each run of orvo keeps its journal for undo in the user's state folder; here on the same file
# system as the files, as a user's home and music usually share a disk.
export XDG_STATE_HOME=$work/.state
mkdir -p "$XDG_STATE_HOME"

wanted small && { say "small files" && case_small; }
wanted linear && { say "small files, 4x" && case_linear; }
if $large; then
    wanted mp3 && { say "MP3 files" && case_mp3; }
    wanted flac && { say "FLAC files" && case_vorbis flac FLAC "$scratch/seeds/plain.flac" "$FLACS"; }
    wanted ogg && { say "Ogg files" && case_vorbis ogg "Ogg Vorbis" "$scratch/seeds/plain.ogg" "$BIG"; }
fi

echo "orvo benchmark: $ORVO ($("$ORVO" --version | head -1))"
[ -n "$ORVO_BEFORE" ] && echo "before: $ORVO_BEFORE ($("$ORVO_BEFORE" --version 2>&1 | head -1))"
where=$(describe_fs "$work")
[ -n "$fs_note" ] && where+="; $fs_note, on the current folder's file system"
echo "file system: $where"
echo "medians of $REPEAT runs, $(nproc) cores; mid3v2: mutagen's Python API for FLAC and Ogg"
print_table
if [ "${#failed[@]}" -gt 0 ]; then
    echo "!: some runs failed (their errors are above); those times and ratios mean nothing"
fi
