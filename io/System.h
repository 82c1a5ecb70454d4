#pragma once

// The program's only doorway to the operating system, one header for each
// concern. Each platform implements them in files of its own, nothing else
// in the program calls the system or needs its headers, and none of these
// headers carries a platform type. Every wrapper retries an interrupted
// call and, for writes, loops over short writes, so callers see either the
// whole job done or a FileFailure.

#include "io/SystemClock.h"
#include "io/SystemEntries.h"
#include "io/SystemFiles.h"
#include "io/SystemLocks.h"
#include "io/SystemProcess.h"
#include "io/SystemTerminal.h"
