#!/bin/sh
# A full disk for the cross-built add-on: a small file system of its own (tmpfs, 64 KB) with the add-on
# folder "QEL Kestrix" made immutable (it takes no new file, so "profile.txt" is written in place; Wine
# creates files in its server, which has every right of the user, so the folder's mode would not do).
# Needs the right to mount and to make a folder immutable (root): skipped without.
#   full_disk_profiles.sh RUNNER SERVICES_TESTS DIR
set -u
runner=$1 exe=$2 dir=$3
disk="$dir/disk"
folder="$disk/QEL Kestrix"
release() { chattr -i "$folder" 2>/dev/null; umount -l "$disk" 2>/dev/null; }
[ -d "$disk" ] && release
rm -rf "$dir"
mkdir -p "$disk" || exit 1
mount -t tmpfs -o size=64k kestrix-test "$disk" 2>/dev/null || { echo "cannot mount a small file system here: skipped"; exit 77; }
trap release EXIT
mkdir "$folder" && : >"$folder/profile.txt" || exit 1
chattr +i "$folder" 2>/dev/null || { echo "cannot make the folder immutable: skipped"; exit 77; }
QEL_FULL_DISK="Z:$(printf '%s' "$disk" | tr / '\\')" \
    "$runner" "$exe" --gtest_filter=SharedProfileFile.FailedWriteOnAFullDiskChangesNothing || exit 1
[ "$(ls "$folder")" = profile.txt ] || { echo "more in the folder: $(ls "$folder")"; exit 1; }
exit 0
