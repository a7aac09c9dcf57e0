#pragma once
// The settings the wizard itself reads (the rest configure the backends and the package keys).
#include <string>

struct WizardSettings {
  std::string supportPhoneNumber = "0800 100 67-89";
  std::string supportWebAddress = "www.talvena.example";
  std::string makerUsbVendorId = "vid_2ab7";  // lower case, as in interface names
  // The installation history (install/HistoryFile.h); empty: attempts are not recorded.
  std::string historyFile;
  std::string historyVia = "window";  // who ran the attempt: "window" or "cli"
  // The user allowed an installation the history cannot record (--no-history-ok).
  bool unrecordedOk = false;
};
