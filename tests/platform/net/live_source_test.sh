#!/usr/bin/env bash
# The live source on a veth pair inside a network namespace of its own: runs
# the LiveSource tests there. Skipped (77) where it can't run as root or can't
# make a namespace; the namespace and its veth pair go away also on failure.
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "live source test: needs root, skipped"
  exit 77
fi
command -v ip > /dev/null || { echo "live source test: no ip command, skipped"; exit 77; }
tests="${TORMA_BUILD_DIR:?}/platform_net_mt_tests"
[ -x "$tests" ] || { echo "live source test: $tests missing"; exit 1; }

ns="torma-live-$$"
cleanup() { ip netns del "$ns" 2> /dev/null || true; }
trap cleanup EXIT INT TERM
if ! ip netns add "$ns" 2> /dev/null; then
  echo "live source test: can't create a network namespace, skipped"
  exit 77
fi
# No traffic of the kernel's own (IPv6 neighbour discovery) on the pair.
ip netns exec "$ns" sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6;
                           echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6' 2> /dev/null
ip -n "$ns" link add ta type veth peer name tb || exit 1
ip -n "$ns" link set ta up || exit 1
ip -n "$ns" link set tb up || exit 1
TORMA_LIVE_IF=ta TORMA_LIVE_PEER=tb ip netns exec "$ns" "$tests" --gtest_filter='LiveSource*'
