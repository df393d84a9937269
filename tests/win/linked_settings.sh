#!/bin/sh
# A settings file that is a symbolic link of the file system (a user's synced folder, the link made
# outside Wine) written by the cross-built platform layer: the linked file gets the text, the link
# stays a link. Once with the linked file there, once with a link to a file that does not exist yet
# (it is made where the link points).
#   linked_settings.sh RUNNER TEST_EXECUTABLE DIR
set -u
runner=$1 exe=$2 dir=$3
for target in existing missing; do
    rm -rf "$dir"
    mkdir -p "$dir/synced" "$dir/addon" || exit 1
    [ "$target" = existing ] && printf 'old\n' >"$dir/synced/fenster.ini"
    ln -s ../synced/fenster.ini "$dir/addon/fenster.ini" || { echo "no symbolic links here: skipped"; exit 77; }
    # Wine's drive Z: is the root of the file system.
    link="Z:$(printf '%s' "$dir/addon/fenster.ini" | tr / '\\')"
    QEL_OUTSIDE_LINK="$link" "$runner" "$exe" --gtest_filter=Files.LinkMadeOutsideIsWrittenWhereItPoints || exit 1
    [ -L "$dir/addon/fenster.ini" ] || { echo "$target: the link became a plain file"; exit 1; }
    [ "$(cat "$dir/synced/fenster.ini")" = "written through the link" ] || { echo "$target: the linked file lacks the text"; exit 1; }
    [ "$(ls "$dir/addon")" = fenster.ini ] && [ "$(ls "$dir/synced")" = fenster.ini ] || { echo "$target: files left beside"; exit 1; }
done
exit 0
