// platform/metrics owns the metrics endpoint: the meter, its Prometheus text, the HTTP thread.
//
// The metrics endpoint of the host (--metrics [ADDR:]PORT): HTTP on a thread
// of its own, GET /metrics for the meter's figures in the Prometheus text
// format and GET / for a page that links it.
#pragma once
#include <string>

// Checks an [ADDR:]PORT value: ADDR a numeric IPv4 address or an IPv6
// address in brackets (127.0.0.1 when left out), PORT 1 to 65535. Returns 0,
// or -1 with the reason.
int CheckMetricsAddress(const std::string& value, std::string& error);

// Binds the address and starts serving; scrapes are answered with 503 until
// the source is named. With a web configuration file (web_config.h), over TLS
// and to the users it names. Returns 0, or -1 with a one-line reason (a
// malformed value, an address that can't be bound, a port in use, a web
// configuration that can't be read or used).
int StartMetricsEndpoint(const std::string& value, const std::string& web_config_path,
                         std::string& error);
// Names the source for the `source` label, once, when the driver is resident.
void SetMetricsSource(const std::string& label);
// Closes the endpoint and ends its thread; nothing when it isn't running.
void StopMetricsEndpoint();

// Where the endpoint listens, as "ADDR:PORT" ("" when it isn't running).
std::string MetricsEndpointAddress();
