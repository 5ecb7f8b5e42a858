// TEMPORARY: ResetAccounting, declared here until the frame accounting
// header exists. Remove with accounting_pending.cpp then.
#pragma once

void ResetAccounting();
