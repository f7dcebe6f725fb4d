// The recording table of system-changing calls, and the one recorder it reports to.
#pragma once

#include "SystemCalls.h"

class CChangeRecorder;

// The calls, each handed to the active recorder; without one, each refuses.
const SystemCalls &RecordingSystemCalls();

CChangeRecorder *ActiveRecorder();
void SetActiveRecorder(CChangeRecorder *recorder);
