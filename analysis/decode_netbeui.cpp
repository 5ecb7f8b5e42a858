// NetBEUI (LLC DSAP F0).
#include "analysis/decode_protocols.h"

const char* NetBeuiSapName(uint8_t dsap) { return dsap == 0xF0 ? "IE NetBEUI  |" : nullptr; }
