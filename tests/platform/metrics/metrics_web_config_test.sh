#!/usr/bin/env bash
# The metrics endpoint under --metrics-web-config: TLS, client certificates and basic auth with curl, the README's example through promtool, files refused at start.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" web-config
