#!/usr/bin/env bash
# The DLL exports exactly GetAddonDef and QEL_Kestrix_Version, undecorated, and imports only system DLLs.
set -u
dll=$1
dump=$(x86_64-w64-mingw32-objdump -p "$dll") || { echo "objdump failed on $dll"; exit 1; }
exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF} t&&/^$/{t=0}' | sort)
want=$(printf 'GetAddonDef\nQEL_Kestrix_Version\n')
if [ "$exports" != "$want" ]; then
  echo "exports differ:"; printf '%s\n' "$exports"; exit 1
fi
allowed='^(kernel32|msvcrt|user32|ws2_32|winhttp|crypt32|d3d11|psapi|shell32|advapi32|ole32|api-ms-win-crt-[a-z0-9-]+)\.dll$'
bad=0
while read -r name; do
  lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
  if ! printf '%s' "$lower" | grep -Eq "$allowed"; then
    echo "non-system import: $name"; bad=1
  fi
done < <(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}')
[ "$bad" -eq 0 ] || exit 1
echo "exports: $(echo $exports); imports: $(printf '%s\n' "$dump" | awk '/DLL Name:/{printf "%s ", $3}')"
