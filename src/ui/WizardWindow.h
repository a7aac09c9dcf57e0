#pragma once
// The wizard window (dialog 90): a fixed-size window holding the controls of the control
// table, placed in dialog units of its font. It reports what the user asks of the window
// itself (close, About entry); the controls' own signals are wired by the host.
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/DialogUnits.h"

class WizardWindow : public QDialog {
  Q_OBJECT

 public:
  WizardWindow();
  ~WizardWindow() override;

  // nullptr for an id the window does not have.
  QWidget* Control(int id) const;
  template <class T>
  T* ControlAs(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  const DialogBaseUnits& BaseUnits() const { return m_units; }
  std::vector<int> ControlIds() const;

  // Escape and the close box.
  std::function<void()> onCloseRequest;
  // An entry of the window menu (offered as context menu and on F1).
  std::function<void(unsigned commandId)> onMenuCommand;
  void AddMenuEntry(unsigned commandId, const std::string& text);
  // An entry for what lies under the pointer (a row of the terminal list), offered above
  // the window menu: its text (empty for none), and what it does.
  std::function<std::pair<std::string, std::function<void()>>(const QPoint& globalPos)> pointerMenuEntry;

  // Runs `work` when the window is about to be shown for the first time, at once when it
  // is visible already: what only the window needs (its banner) then costs nothing before
  // the start notices.
  void BeforeShown(std::function<void()> work);

  void reject() override;

  // Gives Enter to Next, or to Finish on the last page; called when either changes.
  void ChooseDefaultButton();

 protected:
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPoint KeyboardMenuPlace() const;
  void OpenMenu(const QPoint& globalPos);

  bool m_menuOpen = false;
  DialogBaseUnits m_units;
  std::map<int, std::unique_ptr<QWidget>> m_controls;
  std::vector<std::pair<unsigned, QString>> m_menu;
  std::vector<std::function<void()>> m_beforeShown;
};
