/*
 * Holds the layout of the wizard window as one constant table and looks up a row by control id.
 * The table is built on the first call of WizardControls and lives until the program ends, so
 * references and pointers into it stay valid. FindControl searches that same table.
 */
#include "wizard/ControlTable.h"

namespace {

using K = ControlKind;
constexpr TextAlign L = TextAlign::Left;
constexpr TextAlign C = TextAlign::Centre;

}  // namespace

const std::vector<ControlSpec>& WizardControls() {
  // Some rows share a place, so their visibility has to be switched together: 2 and 1 both sit at
  // 415, 248, with 2 visible and 1 hidden at the start.
  static const std::vector<ControlSpec> kControls = {
      {1036, K::Picture, 7, 5, 471, 27, "", true, true, C},
      {1002, K::GroupBox, 7, 35, 471, 134, "", true, true, L},
      {1003, K::ListView, 20, 57, 445, 69, "List3", true, true, L},
      {1012, K::CheckBox, 53, 61, 300, 13, "Create a backup file for a target rollback", false, true, L},
      {1014, K::Static, 20, 72, 16, 8, "/", true, true, C},
      {1015, K::Static, 50, 72, 410, 56, "Static", false, true, C},
      {1013, K::DropDownList, 51, 81, 340, 34, "", false, true, L},
      {1004, K::DropDownList, 51, 81, 340, 47, "", false, true, L},
      {1007, K::PushButton, 405, 80, 50, 14, "&Search", false, true, C},
      {1000, K::Static, 157, 135, 165, 8, "Download: 100 %", true, true, C},
      {1001, K::Static, 157, 135, 165, 8, "Upload:", true, true, C},
      {1005, K::ProgressBar, 23, 148, 440, 12, "Progress1", false, true, L},
      {1023, K::GroupBox, 7, 173, 471, 68, "Information's:", true, true, L},
      {1017, K::Static, 20, 184, 179, 51, "", true, true, L},
      {1020, K::Static, 206, 184, 265, 8, "", true, true, L},
      {1021, K::Static, 206, 192, 265, 8, "", true, true, L},
      {1016, K::Static, 206, 200, 265, 8, "", true, true, L},
      {1022, K::Static, 206, 208, 265, 8, "", true, true, L},
      {1024, K::Static, 180, 208, 15, 8, "(6/6)", true, true, L},
      {1018, K::Static, 206, 216, 265, 8, "", true, true, L},
      {1019, K::Static, 206, 223, 265, 8, "", true, true, L},
      {1011, K::Static, 7, 248, 290, 14, "Click \"Next\" to continue.", false, true, L},
      {1006, K::PushButton, 305, 248, 50, 14, "< &Back", false, true, C},
      {1010, K::PushButton, 355, 248, 50, 14, "&Next >", true, false, C},
      {2, K::PushButton, 415, 248, 50, 14, "&Cancel", true, true, C},
      {1, K::PushButton, 415, 248, 50, 14, "&Finish", false, false, C},
  };
  return kControls;
}

// Returns nullptr for an id that has no row, so test the result before use.
const ControlSpec* FindControl(int id) {
  // Bound by reference because the address is returned; a copy would be gone after the loop.
  for (const ControlSpec& c : WizardControls())
    if (c.id == id) return &c;
  return nullptr;
}
