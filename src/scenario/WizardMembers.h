#pragma once
// The wizard's members by name, for the `state` step of scenarios: state that no control shows.
#include <nlohmann/json.hpp>
#include <string>

class ZOZIUpgradeDlg;

// The member's value as JSON: numbers as numbers, texts as texts, the device id up to its
// NUL, the device information as escaped text, the package as its installation list with the
// cursor, the display state as an object. The text "unknown member" for a name the wizard
// does not have.
nlohmann::json WizardMemberValue(const ZOZIUpgradeDlg& dlg, const std::string& name);
