// Settings shared by several screens.
#include "shell/run_settings.h"

int ZoomLevel = 1;
int AddressView = 1;
