#!/bin/sh
# Runs test cases in a network and file-system namespace of their own whose name server (on
# 127.0.0.1) takes every query and never answers. QEL_STALLED_LOOKUP names the file it writes a line
# to for every lookup, as the first query from a new client port arrives (a lookup's later queries
# and retries come from its own port).
#   stalled_lookup.sh [--runner RUNNER] PYTHON TEST_EXECUTABLE GTEST_FILTER
# With a runner (tools/wine-run.sh) the cross-built executable runs under it; Wine looks names up
# through the system's resolver, so the namespace's name server is its own too, and the file is named
# by its Windows path.
set -u
runner=
if [ "${1:-}" = "--runner" ]; then
  runner=$2
  shift 2
fi
python=$1 exe=$2 filter=$3
if [ -z "${QEL_STALLED_LOOKUP_NS:-}" ]; then
  unshare -rnm true 2>/dev/null || { echo "no namespaces here: skipped"; exit 77; }
  if [ -n "$runner" ]; then
    QEL_STALLED_LOOKUP_NS=1 exec unshare -rnm "$0" --runner "$runner" "$@"
  fi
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
seen = set()
try:
    while True:
        _, peer = s.recvfrom(4096)
        if peer[1] not in seen:
            seen.add(peer[1])
            with open(sys.argv[1], "a") as f:
                f.write("%d\n" % peer[1])
        s.settimeout(60)
except OSError:
    pass
' "$dir/asked" >"$dir/dns.log" 2>&1 &
pid=$!
until grep -q listening "$dir/dns.log" 2>/dev/null; do
  kill -0 "$pid" 2>/dev/null || { cat "$dir/dns.log"; exit 2; }
  sleep 0.05
done
if [ -n "$runner" ]; then
  QEL_STALLED_LOOKUP="Z:$(printf '%s' "$dir/asked" | tr / '\\')" "$runner" "$exe" --gtest_filter="$filter" >"$dir/out" 2>&1
else
  QEL_STALLED_LOOKUP="$dir/asked" "$exe" --gtest_filter="$filter" >"$dir/out" 2>&1
fi
rc=$?
cat "$dir/out"
# A filter that names no test (one moved to another executable) must not pass.
if grep -q "PASSED  \] 0 tests" "$dir/out"; then
  echo "no test ran for $filter"
  rc=1
fi
kill "$pid" 2>/dev/null
exit "$rc"
