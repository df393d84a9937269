#!/bin/sh
# Links of the file system planted at icon cache names (made outside Wine, which cannot make them):
# one to a file of the user's, one to a file that does not exist, and one at the index's name to the
# user's file. The cross-built icon worker replaces them by the downloaded icons and the index, and
# neither writes nor makes the files they point to.
#   planted_icon_links.sh RUNNER TEST_EXECUTABLE DIR
set -u
runner=$1 exe=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir/addon/icons" || exit 1
printf "the user's file\n" >"$dir/addon/user.txt"
ln -s ../user.txt "$dir/addon/icons/GOOD_1.png" || { echo "no symbolic links here: skipped"; exit 77; }
ln -s ../later.txt "$dir/addon/icons/GOOD_2.png" || exit 1
ln -s user.txt "$dir/addon/skillicons.txt" || exit 1
addon="Z:$(printf '%s' "$dir/addon" | tr / '\\')"
QEL_PLANTED_ICON_LINKS="$addon" "$runner" "$exe" --gtest_filter=IconWorker.PlantedLinksAreReplacedNotWrittenThrough || exit 1
[ "$(cat "$dir/addon/user.txt")" = "the user's file" ] || { echo "the icon was written through the link"; exit 1; }
[ ! -e "$dir/addon/later.txt" ] && [ ! -L "$dir/addon/later.txt" ] || { echo "a file was made through the link"; exit 1; }
for file in icons/GOOD_1.png icons/GOOD_2.png skillicons.txt; do
    [ -f "$dir/addon/$file" ] && [ ! -L "$dir/addon/$file" ] || { echo "$file is still a link"; exit 1; }
done
exit 0
