#pragma once
// The controls of the wizard window (dialog 90) with their place in dialog units, the
// text they carry in the layout and their state when the window is created. Every host
// builds its controls from this one table.
#include <string>
#include <vector>

enum class ControlKind {
  Picture,
  GroupBox,
  ListView,
  CheckBox,
  Static,
  DropDownList,
  PushButton,
  ProgressBar
};
enum class TextAlign { Left, Centre };

struct ControlSpec {
  int id;
  ControlKind kind;
  int x, y, width, height;  // dialog units
  const char* text;         // layout text
  bool visible;
  bool enabled;
  TextAlign align;
};

// Window size in dialog units and the layout caption (replaced at start).
constexpr int kWizardWidthDu = 485;
constexpr int kWizardHeightDu = 271;
constexpr const char* kWizardLayoutCaption = "VESK_Firmware_Upgrade Wizard";

const std::vector<ControlSpec>& WizardControls();
const ControlSpec* FindControl(int id);
