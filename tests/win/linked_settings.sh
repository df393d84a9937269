#!/bin/sh
# A settings file that is a symbolic link of the file system (a user's synced folder, the link made
# outside Wine) written by the cross-built platform layer: the linked file gets the text, the link
# stays a link. Once with the linked file there, once with a link to a file that does not exist yet
# (it is made where the link points). Then "fenster.ini" and "profile.txt" as links into a folder
# that cannot take them, loaded by the cross-built add-on: a folder that does not exist (a synced
# drive not mounted) and one that may not be written (for root, Wine's server writes with every
# right of the user: the folder is made immutable), and each a link to itself (a loop, which Wine
# reports as a name it cannot resolve). Nothing is saved, the links stay links, nothing appears
# beside them.
#   linked_settings.sh RUNNER PLATFORM_TESTS SERVICES_TESTS DIR
set -u
runner=$1 exe=$2 services=$3 dir=$4
synced="$dir/synced"
let_in() { chattr -i "$synced" 2>/dev/null; chmod 755 "$synced" 2>/dev/null; }
[ -d "$synced" ] && let_in
trap let_in EXIT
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
for target in unmounted unwritable loop; do
    [ -d "$synced" ] && let_in
    rm -rf "$dir"
    mkdir -p "$dir/addon" || exit 1
    if [ "$target" = loop ]; then
        ln -s fenster.ini "$dir/addon/fenster.ini" && ln -s profile.txt "$dir/addon/profile.txt" || exit 1
    else
        ln -s ../synced/fenster.ini "$dir/addon/fenster.ini" || exit 1
        ln -s ../synced/profile.txt "$dir/addon/profile.txt" || exit 1
    fi
    if [ "$target" = unwritable ]; then
        mkdir -p "$synced" && chmod 555 "$synced" || exit 1
        if [ "$(id -u)" = 0 ] && ! chattr +i "$synced" 2>/dev/null; then
            echo "cannot make the folder immutable: the unwritable folder is not tried"
            continue
        fi
    fi
    QEL_UNREACHABLE_LINKS="Z:$(printf '%s' "$dir/addon" | tr / '\\')" \
        "$runner" "$services" --gtest_filter=UnreachableSettingsLink.LinksStayAndTheToastsSaySo || exit 1
    for name in fenster.ini profile.txt; do
        [ -L "$dir/addon/$name" ] || { echo "$target: the link $name became a plain file"; exit 1; }
    done
    [ "$(ls "$dir/addon" | tr '\n' ' ')" = "fenster.ini profile.txt " ] || { echo "$target: more in the add-on folder: $(ls "$dir/addon")"; exit 1; }
    [ ! -d "$synced" ] || [ -z "$(ls -A "$synced")" ] || { echo "$target: files made in the synced folder: $(ls -A "$synced")"; exit 1; }
done
exit 0
