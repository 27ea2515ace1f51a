# shellcheck shell=bash
# What tools/run-game, tools/run-demo and tools/run-tests share, sourced by
# each from the top of the clone after tools/setup-deps:
# - the one configuration of the build folder and the one compiler cache, so
#   that what one of them compiled the others do not compile again;
# - the player's headless run into an output folder, which keeps the last
#   run's output when the player refuses its command line;
# - the short account of a player's run.
# BUILD_DIR (default: build) is the build folder, JOBS (default: one per
# processor) the parallel build jobs.

BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"

# velto_configure: points the compiler cache at its folder and configures
# BUILD_DIR. The cache outlives the clone: a machine that built a commit
# builds it again from the cache, whatever folder the clone is in (paths below
# the repository are hashed relative to the build folder; the build's own maps
# keep the reports' source names relative to the repository). CCACHE_DIR
# overrides the folder.
velto_configure() {
    if [ -z "${CCACHE_DIR:-}" ]; then
        CCACHE_DIR=/var/cache/velto/ccache
        mkdir -p "$CCACHE_DIR" 2>/dev/null && [ -w "$CCACHE_DIR" ] ||
            CCACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/velto/ccache"
    fi
    export CCACHE_DIR
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    # Line tables are all the tests' reports and stack traces need, and the
    # build is faster than with full debug information.
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTO_DEBUG_INFO=lines
}

# velto_set_aside OUTPUT_DIR: moves the last run's output to
# OUTPUT_DIR.previous and makes OUTPUT_DIR anew. The last run is set aside,
# not removed, until the player has taken its command line.
velto_set_aside() {
    rm -rf "$1.previous"
    if [ -e "$1" ]; then
        mv "$1" "$1.previous"
    fi
    mkdir -p "$1"
}

# velto_handle_refusal TOOL STATUS CONSOLE [OUTPUT_DIR]: after the player's run.
# Status 2 is a command line the player refused (nothing ran): the player's
# own line is shown, the output set aside by velto_set_aside OUTPUT_DIR is put
# back, and the tool ends with status 2. Any other status: the set-aside
# output is removed.
velto_handle_refusal() {
    local tool="$1" status="$2" console="$3" output="${4:-}"
    if [ "$status" -ne 2 ]; then
        [ -z "$output" ] || rm -rf "$output.previous"
        return 0
    fi
    echo "$tool: $(head -n 1 "$console")"
    echo "$tool: nothing was played"
    if [ -n "$output" ]; then
        rm -rf "$output"
        if [ -e "$output.previous" ]; then
            mv "$output.previous" "$output"
            echo "$tool: the last run's output in $output is kept"
        fi
    fi
    exit 2
}

# velto_account TOOL STATUS CONSOLE [OUTPUT_DIR]: the short account of a run:
# the shell's lines, the first script lines of each kind and counts of what
# only the log holds (tools/player-log-summary.awk), or the end of the output
# of a failed run; then where the frames and the log are.
velto_account() {
    local tool="$1" status="$2" console="$3" output="${4:-}"
    if [ "$status" -eq 0 ]; then
        awk -v tool="$tool" -f tools/player-log-summary.awk "$console"
    else
        echo "$tool: the player failed; the end of its output:"
        tail -n 20 "$console"
    fi
    echo
    echo "$tool: the player exited with status $status"
    if [ -n "$output" ]; then
        echo "$tool: frames: $output/frame-*.png ($(find "$output" -maxdepth 1 -name 'frame-*' 2>/dev/null | wc -l) files)"
        echo "$tool: log:    $output/player.log (the player's whole output: $console)"
    else
        echo "$tool: log:    $console"
    fi
}
