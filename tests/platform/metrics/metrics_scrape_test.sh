#!/usr/bin/env bash
# The metrics endpoint: a scrape of the demo source in analysis mode passes promtool, every series names its source, other requests are refused.
exec python3 "$TORMA_SOURCE_DIR/tests/platform/metrics/metrics_checks.py" scrape
