#!/usr/bin/env bash
# tools/run-game and tools/run-demo on command lines the player refuses, and
# run-game in a window: the player's own line on the terminal, and the last
# headless run's output left as it was. Stand-ins replace the package manager
# and cmake; the player is the real one, but for the window, which a stand-in
# plays (the real player with no display, where it refuses the window).
#   RunToolsTests.sh <repository> <velto-player> <run-game | run-demo> [game bundle]
set -euo pipefail
repository="$1"
player="$2"
tool="$3"
game_bundle="${4:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/build/tools/player"
[ -z "$game_bundle" ] || ln -s "$game_bundle" "$scratch/build/game"
cat > "$scratch/bin/dpkg-query" <<'SCRIPT'
#!/usr/bin/env bash
for p in "$@"; do [[ "$p" == -* ]] || echo "$p install ok installed"; done
SCRIPT
printf '#!/usr/bin/env bash\nexit 0\n' > "$scratch/bin/cmake"
cat > "$scratch/build/tools/player/velto-player" <<SCRIPT
#!/usr/bin/env bash
for argument in "\$@"; do
    if [ "\$argument" = --windowed ] && [ -n "\${STAND_IN_WINDOW:-}" ]; then echo "played in a window"; exit 0; fi
done
exec '$player' "\$@"
SCRIPT
chmod +x "$scratch/bin/"* "$scratch/build/tools/player/velto-player"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

case "$tool" in
    run-game) output_dir="$scratch/build/run-game" ;;
    run-demo) output_dir="$scratch/build/run" ;;
    *) echo "unknown tool: $tool"; exit 2 ;;
esac
run() {
    status=0
    output="$(PATH="$scratch/bin:$PATH" BUILD_DIR="$scratch/build" CCACHE_DIR="$scratch/ccache" \
        "$repository/tools/$tool" "$@" 2>&1)" || status=$?
}
# The output of an earlier run.
earlier_run() {
    rm -rf "$output_dir"
    mkdir -p "$output_dir"
    echo "earlier frame" > "$output_dir/frame-00001.png"
    echo "earlier log" > "$output_dir/player.log"
}
kept() {
    [ "$(cat "$output_dir/frame-00001.png" 2>/dev/null)" = "earlier frame" ] &&
        [ "$(cat "$output_dir/player.log" 2>/dev/null)" = "earlier log" ] && [ ! -e "$output_dir.previous" ]
}

# Each refused command line: status 2, the player's line, the output kept.
while IFS='|' read -r arguments line; do
    earlier_run
    # shellcheck disable=SC2086
    run $arguments
    [ "$status" -eq 2 ] || fail "$arguments: status $status"
    [[ "$output" == *"$tool: $line"* ]] || fail "$arguments: no line '$line' in: $output"
    [[ "$output" != *"usage: velto-player"* ]] || fail "$arguments: the usage is shown: $output"
    [[ "$output" != *"the player failed"* ]] || fail "$arguments: taken for a failed run: $output"
    kept || fail "$arguments: the earlier run's output is gone: $(ls -a "$output_dir" 2>&1)"
done <<'CASES'
--bogus|velto-player: unknown option: --bogus
--screen 10x10junk|velto-player: --screen: '10x10junk' is not a size WxH (1 to 8192 each)
--seed -1|velto-player: --seed: '-1' is not a whole number (0 to 4294967295)
CASES

# A refused command line without an earlier run leaves no output folder.
rm -rf "$output_dir"
run --bogus
[ "$status" -eq 2 ] || fail "no earlier run: status $status"
[ ! -e "$output_dir" ] && [ ! -e "$output_dir.previous" ] || fail "no earlier run: $(ls "$scratch/build")"

# run-game's window keeps the headless run's output and logs beside it.
if [ "$tool" = run-game ]; then
    earlier_run
    STAND_IN_WINDOW=1 run --windowed
    [ "$status" -eq 0 ] || fail "window: status $status: $output"
    kept || fail "window: the earlier run's output is gone: $(ls -a "$output_dir" 2>&1)"
    [ "$(cat "$output_dir/window-console.txt" 2>/dev/null)" = "played in a window" ] || fail "window: no log"

    # With no display the real player refuses the window at once: its status
    # and its line come through, and the headless run's output stays. A
    # minute's limit turns a run that never ends into a failure.
    earlier_run
    status=0
    output="$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$scratch" \
        PATH="$scratch/bin:$PATH" BUILD_DIR="$scratch/build" CCACHE_DIR="$scratch/ccache" \
        timeout 60 "$repository/tools/$tool" --windowed 2>&1)" || status=$?
    [ "$status" -eq 1 ] || fail "no display: status $status: $output"
    [[ "$output" == *"No display to open the window on (DISPLAY is not set, WAYLAND_DISPLAY is not set;"* ]] ||
        fail "no display: no line saying so in: $output"
    kept || fail "no display: the earlier run's output is gone: $(ls -a "$output_dir" 2>&1)"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all $tool cases passed"
