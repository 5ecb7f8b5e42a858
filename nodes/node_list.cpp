// The node list (not yet built: returns to the analysis menu at once).
#include "nodes/node_list.h"

void RunNodeList() {}
