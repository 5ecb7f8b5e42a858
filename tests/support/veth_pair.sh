# Sourced by the live tests: a network namespace of the test's own holding one
# veth pair, and a scratch folder, both removed at the end, also on failure.
#
# veth_pair WHAT NAME A B [MTU]: skips (77) where the test can't run as root or
# can't make a namespace, saying so with WHAT; else makes the namespace
# NAME-<pid> in $ns with the ends A and B up (at MTU where given), and the
# scratch folder $work. A test with more to undo defines extra_cleanup.
veth_pair() {
  local what=$1 end
  [ "$(id -u)" -eq 0 ] || { echo "$what: needs root, skipped"; exit 77; }
  command -v ip > /dev/null || { echo "$what: no ip command, skipped"; exit 77; }
  work=$(mktemp -d)
  ns="$2-$$"
  trap veth_cleanup EXIT
  trap 'exit 1' INT TERM
  ip netns add "$ns" 2> /dev/null || { echo "$what: can't create a network namespace, skipped"; exit 77; }
  # No traffic of the kernel's own (IPv6 neighbour discovery) on the pair.
  ip netns exec "$ns" sh -c 'echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6;
                             echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6' 2> /dev/null
  ip -n "$ns" link add "$3" type veth peer name "$4" || exit 1
  for end in "$3" "$4"; do
    if [ -n "${5:-}" ]; then ip -n "$ns" link set "$end" mtu "$5" || exit 1; fi
    ip -n "$ns" link set "$end" up || exit 1
  done
}

veth_cleanup() {
  if declare -F extra_cleanup > /dev/null; then extra_cleanup; fi
  ip netns del "$ns" 2> /dev/null || true
  rm -rf "$work"
}
