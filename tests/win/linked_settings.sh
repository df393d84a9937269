#!/bin/sh
# A settings file that is a symbolic link of the file system (a user's synced folder, the link made
# outside Wine) written by the cross-built platform layer: the linked file gets the text, the link
# stays a link.
#   linked_settings.sh RUNNER TEST_EXECUTABLE DIR
set -u
runner=$1 exe=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir/synced" "$dir/addon" || exit 1
printf 'old\n' >"$dir/synced/fenster.ini"
ln -s ../synced/fenster.ini "$dir/addon/fenster.ini" || { echo "no symbolic links here: skipped"; exit 77; }
# Wine's drive Z: is the root of the file system.
link="Z:$(printf '%s' "$dir/addon/fenster.ini" | tr / '\\')"
QEL_OUTSIDE_LINK="$link" "$runner" "$exe" --gtest_filter=Files.LinkMadeOutsideIsWrittenWhereItPoints || exit 1
[ -L "$dir/addon/fenster.ini" ] || { echo "the link became a plain file"; exit 1; }
[ "$(cat "$dir/synced/fenster.ini")" = "written through the link" ] || { echo "the linked file kept its old text"; exit 1; }
exit 0
