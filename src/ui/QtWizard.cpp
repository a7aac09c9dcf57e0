#include "ui/QtWizard.h"

#include <QApplication>

#include "ui/QtDialogHost.h"
#include "ui/QtTranslations.h"
#include "ui/WizardHandlers.h"
#include "wizard/ZOZIUpgradeDlg.h"

int RunWizardWindow(int& argc, char** argv, DeviceLibrary& library, const WizardSettings& settings) {
  QApplication app(argc, argv);
  // The modal loops decide when the program ends, not the last closed window: the start
  // notices are shown while no other window is open.
  QApplication::setQuitOnLastWindowClosed(false);

  QtDialogHost host(library);
  const std::unique_ptr<QTranslator> qtTexts =
      InstallQtTranslations(texts::LanguageFromId(host.SystemLanguageId()));
  ZOZIUpgradeDlg dlg(host, library, settings);
  DlgHandlers handlers(dlg);
  host.SetHandlers(&handlers);

  // The start notices appear before the window; a declined welcome ends the run unseen.
  dlg.OnInitDialog();
  if (dlg.Result() != 0 || host.Ended()) return dlg.Result() != 0 ? dlg.Result() : kDialogCancel;
  host.Exec();
  return dlg.Result() != 0 ? dlg.Result() : kDialogCancel;
}
