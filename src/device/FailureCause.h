#pragma once
// What a host of our own knows of why the last installation failed, beyond its final
// status: the window keeps the status's text and adds this as its explanation.
enum class FailureCause {
  kNone,
  kTerminalLeftBus,  // unplugged, or gone from the bus, while the part was transferred
  kBackupDiskFull,   // no space left on the disk that holds the backup file
};
