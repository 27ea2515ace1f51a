#!/usr/bin/env bash
# tools/setup-deps against a stand-in package manager: one line on the
# terminal while it installs, the package manager's output in the log, the
# log's last lines when the installation fails.
#   SetupDepsTests.sh <repository>
set -euo pipefail
repository="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin"

# Every package is installed but cmake, which the package manager does not
# know: a line for each other package asked for, an error for cmake.
cat > "$scratch/bin/dpkg-query" <<'SCRIPT'
#!/usr/bin/env bash
status=0
for p in "$@"; do
    case "$p" in
        -*) ;;
        cmake) echo "dpkg-query: no packages found matching cmake" >&2; status=1 ;;
        *) echo "$p install ok installed" ;;
    esac
done
exit $status
SCRIPT
# Thousands of progress lines; the installation fails when asked to.
cat > "$scratch/bin/apt-get" <<'SCRIPT'
#!/usr/bin/env bash
for i in $(seq 1 2000); do echo "Get:$i progress line $i of $*"; done
if [ "$1" = install ] && [ -n "${FAKE_APT_FAILS:-}" ]; then
    echo "E: Unable to locate package cmake" >&2
    exit 100
fi
SCRIPT
printf '#!/usr/bin/env bash\nexec "$@"\n' > "$scratch/bin/sudo"
chmod +x "$scratch/bin/"*

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

run() {
    status=0
    output="$(PATH="$scratch/bin:$PATH" BUILD_DIR="$scratch/build" "$repository/tools/setup-deps" 2>&1)" || status=$?
}

# An installation that succeeds: one line naming the packages and the log.
run
log="$scratch/build/setup-deps.log"
[ "$status" -eq 0 ] || fail "success: status $status"
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "success: more than one line: $(printf '%s\n' "$output" | head -5)"
[[ "$output" == "setup-deps: installing 1 packages (cmake); log: $log" ]] || fail "success: line '$output'"
[ "$(grep -c progress "$log")" -eq 4000 ] || fail "success: the log holds $(grep -c progress "$log") progress lines"

# An installation that fails: the status and the log's last lines.
status=0
output="$(PATH="$scratch/bin:$PATH" BUILD_DIR="$scratch/build" FAKE_APT_FAILS=1 "$repository/tools/setup-deps" 2>&1)" ||
    status=$?
[ "$status" -eq 100 ] || fail "failure: status $status"
[[ "$output" == *"installing failed (status 100); the last lines of $log:"* ]] || fail "failure: no cause line: $output"
[[ "$output" == *"E: Unable to locate package cmake"* ]] || fail "failure: the error is not shown: $output"
[[ "$output" == *"progress line 2000 of install"* ]] || fail "failure: the last progress line is not shown"
[ "$(printf '%s\n' "$output" | wc -l)" -lt 40 ] || fail "failure: $(printf '%s\n' "$output" | wc -l) lines"

# Nothing to install: one line, no log.
rm -rf "$scratch/build"
cat > "$scratch/bin/dpkg-query" <<'SCRIPT'
#!/usr/bin/env bash
for p in "$@"; do [[ "$p" == -* ]] || echo "$p install ok installed"; done
SCRIPT
run
[ "$status" -eq 0 ] || fail "nothing to install: status $status"
[[ "$output" == "setup-deps: all "*" packages present" ]] || fail "nothing to install: '$output'"
[ ! -e "$scratch/build" ] || fail "nothing to install: a build folder was made"

[ "$failures" -eq 0 ] && echo "setup-deps: all checks passed"
exit "$failures"
