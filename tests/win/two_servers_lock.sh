#!/bin/sh
# Two clients under two Wine servers (two prefixes, as two separately installed launchers run them) on
# one add-on folder: one holds the lock, the other must find it held and get it once let go.
# Once with a lock file, once with the file itself held. The second prefix is booted by the
# wine_second fixture; the first is the suite's own.
#   two_servers_lock.sh RUNNER TEST_EXECUTABLE DIR SECOND_PREFIX
set -u
runner=$1 exe=$2 dir=$3 second=$4
# The second round's folder takes no new file (its "fenster.ini" is held itself): mode 555, and for root,
# whose rights Wine's server has, immutable as well.
room="$dir/no room"
let_in() { chattr -i "$room" 2>/dev/null; chmod 755 "$room" 2>/dev/null; }
[ -d "$room" ] && let_in
rm -rf "$dir"
mkdir -p "$room" || exit 1
printf 'a=0\n' >"$room/fenster.ini"
chmod 555 "$room"
trap let_in EXIT
if [ "$(id -u)" = 0 ]; then
    chattr +i "$room" 2>/dev/null || { echo "cannot make the folder immutable: skipped"; exit 77; }
fi
# Wine's drive Z: is the root of the file system.
folder="Z:$(printf '%s' "$dir" | tr / '\\')"
QEL_LOCK_ROLE=hold QEL_LOCK_FOLDER="$folder" "$runner" "$exe" --gtest_filter=Files.LockSeenByAClientOfAnotherWineServer &
holder=$!
QEL_LOCK_ROLE=wait QEL_LOCK_FOLDER="$folder" WINEPREFIX="$second" \
    "$runner" "$exe" --gtest_filter=Files.LockSeenByAClientOfAnotherWineServer
waited=$?
# The holder waits for markers the other leaves: should the other have failed first, it is not kept.
[ $waited = 0 ] || touch "$dir/tried-lock-file" "$dir/done-lock-file" "$dir/tried-no-room" "$dir/done-no-room"
wait $holder
held=$?
[ $waited = 0 ] && [ $held = 0 ] || { echo "waiting client: $waited, holding client: $held"; exit 1; }
[ "$(ls "$room")" = fenster.ini ] || { echo "more in the folder without room: $(ls "$room")"; exit 1; }
exit 0
