// The lockstep replay's stretches of quiet seconds (source_lockstep.cpp): the
// whole seconds of a stretch of the capture in which no frame comes, delivered
// at once where the key feeder lets them (SecondsDeliverableAtOnce), for the
// foreground to step as one run.
#pragma once

// True when the lockstep replay has delivered such a stretch, and no second
// since.
bool LockstepQuietStretchPending();
