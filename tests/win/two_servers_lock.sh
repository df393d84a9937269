#!/bin/sh
# Two clients under two Wine servers (two prefixes, as two separately installed launchers run them) on
# one add-on folder: one holds the profile lock, the other must find it held and get it once let go.
# The second prefix is booted by the wine_second fixture; the first is the suite's own.
#   two_servers_lock.sh RUNNER TEST_EXECUTABLE DIR SECOND_PREFIX
set -u
runner=$1 exe=$2 dir=$3 second=$4
rm -rf "$dir"
mkdir -p "$dir" || exit 1
# Wine's drive Z: is the root of the file system.
folder="Z:$(printf '%s' "$dir" | tr / '\\')"
QEL_LOCK_ROLE=hold QEL_LOCK_FOLDER="$folder" "$runner" "$exe" --gtest_filter=Files.LockSeenByAClientOfAnotherWineServer &
holder=$!
QEL_LOCK_ROLE=wait QEL_LOCK_FOLDER="$folder" WINEPREFIX="$second" \
    "$runner" "$exe" --gtest_filter=Files.LockSeenByAClientOfAnotherWineServer
waited=$?
# The holder waits for markers the other leaves: should the other have failed first, it is not kept.
[ $waited = 0 ] || touch "$dir/tried-lock" "$dir/done-lock" "$dir/tried-read-only" "$dir/done-read-only"
wait $holder
held=$?
[ $waited = 0 ] && [ $held = 0 ] || { echo "waiting client: $waited, holding client: $held"; exit 1; }
exit 0
