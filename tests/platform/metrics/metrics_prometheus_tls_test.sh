#!/usr/bin/env bash
# The metrics endpoint: a real Prometheus server scrapes it over TLS with basic auth, and a scrape without the password fails.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" prometheus-tls
