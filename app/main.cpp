#include "app/Run.h"

// Arguments that a host passes are ignored, and the status is 0 on every
// path: hosts take anything else as a broken door and stop the logon.
int main() {
    kestran::runKestran();
    return 0;
}
