// Handlers whose subsystem is still being written. Each moves to its own folder when it
// is implemented; remove it from here in the same change.
#include "wizard/ZOZIUpgradeDlg.h"

// package checks and part headers (package/)
