#pragma once
// Runs the wizard in a real Qt window. Returns the dialog result (kDialogOk/kDialogCancel).
#include "wizard/WizardSettings.h"

class DeviceLibrary;

int RunWizardWindow(int& argc, char** argv, DeviceLibrary& library, const WizardSettings& settings);
