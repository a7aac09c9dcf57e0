#pragma once
// Which terminals a run on several terminals installs, and where each one's backup goes:
// decided before any terminal is touched, over plain values.
#include <string>
#include <vector>

#include "texts/FleetTexts.h"

struct FleetTarget {
  std::string id;
  std::string backup;  // empty: no backup
};

// A terminal ID as a part of a file name: letters, digits, '-', '_' and inner '.' stay,
// everything else (a '/', a leading '.', control bytes) becomes '_', so that an ID read
// from a device never names a folder or a file of its own choosing.
std::string IdAsFileNamePart(const std::string& id);

// `pattern` with every "{id}" replaced by the terminal's ID as a file name part.
std::string BackupFileFor(const std::string& pattern, const std::string& id);

// The targets for `ids` in order, each with its backup from `pattern` (empty: none).
// False with `problem` when an ID is given twice (IDs match without regard to letter case)
// or two terminals' backups would be the same file, or a backup's folder is not there.
bool PlanFleet(const std::vector<std::string>& ids, const std::string& pattern,
               std::vector<FleetTarget>* targets, texts::FleetSentence* problem);
