# The short account tools/run-demo and tools/run-game print of a player's
# output (awk -v tool=NAME -f tools/player-log-summary.awk CONSOLE): the
# shell's "-> " lines and its network lines as they come; the script log
# lines (messages whose "(Filename: ...)" line names no source file), the
# first three of each kind (messages alike but for their numbers, with the
# engine's plain lines printed just before them); and counts of what only the
# log holds.
/^\(Filename: / {
    if ($0 ~ /^\(Filename:  Line: 0\)/) {
        key = block[n]; gsub(/[-0-9.]+/, "#", key)
        if (++seen[key] <= 3) { for (i = 1; i <= n; i++) print "  " block[i] }
        else more++
    } else {
        engine++
    }
    n = 0; next
}
/^-> |^Network: / { print; n = 0; next }
/^ ?$/ { next }
{ block[++n] = $0 }
END {
    if (more > 0) print tool ": " more " more script lines like those above are in the log"
    if (engine > 0) print tool ": " engine " engine messages (errors, warnings, notes) are in the log only"
}
