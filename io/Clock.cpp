/*
 * Passes the clock reading straight on from the system layer.
 */
#include "io/Clock.h"

#include "io/System.h"

namespace kestran {

ClockReading readLocalClock() { return sys::localClock(); }

}  // namespace kestran
