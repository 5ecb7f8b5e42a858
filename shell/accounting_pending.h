// TEMPORARY: the accounting operations the shell calls, declared here until
// the accounting headers exist. Remove with accounting_pending.cpp then.
#pragma once

void ResetAccounting();
int TimeBaseRunning();
void StopTimeBase();
