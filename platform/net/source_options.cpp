// The frame sources' options, as the host took them off the command line.
#include "platform/net/host_driver.h"

namespace {
SourceOptions source_options;
}

void SetSourceOptions(const SourceOptions& options) { source_options = options; }
const SourceOptions& CurrentSourceOptions() { return source_options; }
