#!/usr/bin/env bash
# The metrics endpoint: a real Prometheus server scrapes a paced replay each second and ends with its exact counts.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" prometheus
