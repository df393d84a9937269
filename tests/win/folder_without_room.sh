#!/bin/sh
# A folder that takes no new file, for the cross-built platform layer: mode 555 with "fenster.ini" (old
# text longer than the shortest new one) and a read-only "profile.txt". Wine cannot change a folder's
# rights. The mode does not bind root, and Wine creates files in its server, which runs with every
# right of the user: for root the folder is made immutable as well (no name can be added to it, while
# the files in it stay writable).
#   folder_without_room.sh RUNNER TEST_EXECUTABLE DIR
set -u
runner=$1 exe=$2 dir=$3
folder="$dir/Guild Wars 2"
let_in() { chattr -i "$folder" 2>/dev/null; chmod 755 "$folder" 2>/dev/null; }
[ -d "$folder" ] && let_in
rm -rf "$dir"
mkdir -p "$folder" || exit 1
printf 'a=1\nb=2\n' >"$folder/fenster.ini"
printf 'kept' >"$folder/profile.txt"
chmod 444 "$folder/profile.txt"
chmod 555 "$folder"
trap let_in EXIT
if [ "$(id -u)" = 0 ]; then
    chattr +i "$folder" 2>/dev/null || { echo "cannot make the folder immutable: skipped"; exit 77; }
fi
QEL_FOLDER_WITHOUT_ROOM="Z:$(printf '%s' "$folder" | tr / '\\')" \
    "$runner" "$exe" --gtest_filter=Files.FolderWithoutRoomIsWrittenInPlace || exit 1
[ "$(cat "$folder/fenster.ini")" = "z=9" ] || { echo "fenster.ini holds: $(od -c "$folder/fenster.ini" | head -3)"; exit 1; }
[ "$(cat "$folder/profile.txt")" = kept ] || { echo "the read-only file was written"; exit 1; }
[ "$(ls "$folder" | tr '\n' ' ')" = "fenster.ini profile.txt " ] || { echo "more in the folder: $(ls "$folder")"; exit 1; }
exit 0
