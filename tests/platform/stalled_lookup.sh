#!/bin/sh
# Runs test cases in a network and file-system namespace of their own whose name server (on
# 127.0.0.1) takes every query and never answers. QEL_STALLED_LOOKUP names the file it writes at
# the first query.
#   stalled_lookup.sh PYTHON TEST_EXECUTABLE GTEST_FILTER
set -u
python=$1 exe=$2 filter=$3
if [ -z "${QEL_STALLED_LOOKUP_NS:-}" ]; then
  unshare -rnm true 2>/dev/null || { echo "no namespaces here: skipped"; exit 77; }
  QEL_STALLED_LOOKUP_NS=1 exec unshare -rnm "$0" "$@"
fi
ip link set lo up || exit 77
dir=$(mktemp -d)
echo "nameserver 127.0.0.1" >"$dir/resolv.conf"
echo "127.0.0.1 localhost" >"$dir/hosts"
mount --bind "$dir/resolv.conf" /etc/resolv.conf || exit 77
mount --bind "$dir/hosts" /etc/hosts || exit 77
"$python" -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 53))
print("listening", flush=True)
s.recvfrom(4096)
open(sys.argv[1], "w").write("asked\n")
s.settimeout(60)
try:
    while True:
        s.recvfrom(4096)
except OSError:
    pass
' "$dir/asked" >"$dir/dns.log" 2>&1 &
pid=$!
until grep -q listening "$dir/dns.log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { cat "$dir/dns.log"; exit 2; }
  sleep 0.05
done
QEL_STALLED_LOOKUP="$dir/asked" "$exe" --gtest_filter="$filter"
rc=$?
kill "$pid" 2>/dev/null
exit "$rc"
