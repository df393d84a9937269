#!/bin/sh
# The add-on library loaded, unloaded against a stalled companion and freed by a host that keeps
# running (tests/win/unload_host.cpp). The stalled companion listens on the companion's own port;
# with --no-companion nothing does (the usual setup), and a port someone else holds skips the test.
#   unload_free.sh [--netns] [--no-companion] RUNNER HOST LIBRARY DIR PYTHON SERVER
# --netns runs everything in a private network namespace (native builds: the port is then ours
# alone; the system may keep the freed library mapped). Without it the port is the machine's: when someone else holds it the test is skipped (77).
# The bound of unload (a second: a held request's time-out would pass it, see tests/win/unload_host.cpp)
# holds when one of up to three hosts meets it (host exit code 3: only the bound missed); any other
# failure of any host fails at once.
set -u
netns=0
companion=1
if [ "${1:-}" = "--netns" ]; then
  netns=1
  shift
fi
if [ "${1:-}" = "--no-companion" ]; then
  companion=0
  shift
fi
runner=$1 host=$2 library=$3 dir=$4 python=$5 server=$6
port=47321
if [ "$netns" = 1 ] && [ -z "${QEL_UNLOAD_NETNS:-}" ]; then
  flag=
  [ "$companion" = 0 ] && flag=--no-companion
  QEL_UNLOAD_NETNS=1 exec unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' "$0" $flag "$runner" "$host" "$library" "$dir" "$python" "$server"
fi
mkdir -p "$dir"
log="$dir/companion.log"
held="$dir/held.txt"
rm -f "$log" "$held"
pid=
if [ "$companion" = 0 ]; then
  held=-
  # Something answering on the port is a companion after all.
  if ! "$python" -c "import socket, sys; s = socket.socket(); s.settimeout(2); sys.exit(s.connect_ex(('127.0.0.1', $port)) == 0)"; then
    echo "the companion port $port is taken: skipped"
    exit 77
  fi
else
  "$python" "$server" --port "$port" --mode stall --held-file "$held" --lifetime 120 >"$log" 2>&1 &
  pid=$!
fi
i=0
until [ -z "$pid" ] || grep -q serving "$log" 2>/dev/null; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the companion port $port is taken: skipped"
    exit 77
  fi
  i=$((i + 1))
  if [ "$i" -gt 200 ]; then
    kill "$pid"
    exit 2
  fi
  sleep 0.05
done
try=0
rc=3
while [ "$rc" = 3 ] && [ "$try" -lt 3 ]; do
  try=$((try + 1))
  [ "$held" = - ] || rm -f "$held"
  if [ -n "$runner" ]; then
    "$runner" "$host" "$library" "$dir" "$held"
  else
    "$host" "$library" "$dir" "$held" may-stay
  fi
  rc=$?
done
[ "$rc" = 3 ] && echo "unload waited past its bound in all three hosts"
[ -n "$pid" ] && kill "$pid" 2>/dev/null
exit "$rc"
