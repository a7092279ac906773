#!/usr/bin/env bash
# Runs a test command in a network namespace of its own: only loopback, up, with a route that
# brings limited broadcasts (255.255.255.255) back to loopback. Broadcast tests run here so they
# never reach a real network and never hear another test's broadcasts.
set -euo pipefail

# Listing the test cases sends nothing; it runs as it is (also where namespaces are not allowed).
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

setup='ip link set lo up &&
ip route add broadcast 255.255.255.255 dev lo table local scope link src 127.0.0.1 &&
exec "$@"'

if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c "$setup" in-netns "$@"
else
  exec unshare --user --map-root-user --net -- bash -c "$setup" in-netns "$@"
fi
