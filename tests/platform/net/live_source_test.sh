#!/usr/bin/env bash
# The live source on a veth pair inside a network namespace of its own: runs
# the LiveSource tests there. Skipped (77) where it can't run as root or can't
# make a namespace; the namespace and its veth pair go away also on failure.
set -u
tests="${TORMA_BUILD_DIR:?}/platform_net_mt_tests"
. "$TORMA_SOURCE_DIR/tests/support/veth_pair.sh"
veth_pair "live source test" torma-live ta tb
[ -x "$tests" ] || { echo "live source test: $tests missing"; exit 1; }
TORMA_LIVE_IF=ta TORMA_LIVE_PEER=tb ip netns exec "$ns" "$tests" --gtest_filter='LiveSource*'
