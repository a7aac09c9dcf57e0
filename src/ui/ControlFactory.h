#pragma once
// Turns one row of the window's control table into a widget, placed in dialog units.
#include <QString>
#include <memory>
#include <string>

#include "ui/DialogUnits.h"
#include "wizard/ControlTable.h"

class QWidget;

std::unique_ptr<QWidget> MakeControl(const ControlSpec& spec, const DialogBaseUnits& units, QWidget* parent);

// Static texts treat '&' as the mnemonic prefix: "&&" shows one '&', a single '&' is dropped.
QString StaticText(const std::string& text);

// Sets the text a control shows, whatever its kind (title of a group box, label text ...).
void SetControlText(QWidget& control, const std::string& text);
std::string ControlText(const QWidget& control);
