#pragma once
#include <cstdint>

// Result codes shared by the wizard and the library (0xDF55xxxx).
constexpr uint32_t UPG_OK = 0;
constexpr uint32_t UPG_ERR_HOST = 0xDF550001;
constexpr uint32_t UPG_ERR_NO_MEMORY = 0xDF550002;
constexpr uint32_t UPG_ERR_NO_DEVICE = 0xDF550003;
constexpr uint32_t UPG_ERR_VENDOR_ID = 0xDF550004;
constexpr uint32_t UPG_ERR_PRODUCT_MISMATCH = 0xDF550005;
constexpr uint32_t UPG_ERR_CONNECT = 0xDF550006;
constexpr uint32_t UPG_ERR_DESCRIPTOR = 0xDF550007;
constexpr uint32_t UPG_ERR_NO_DOWNLOAD = 0xDF550008;
constexpr uint32_t UPG_ERR_NO_UPLOAD = 0xDF550009;
constexpr uint32_t UPG_ERR_DEVICE_REMOVED = 0xDF55000A;
constexpr uint32_t UPG_ERR_LOADER_VERSION = 0xDF55000B;
constexpr uint32_t UPG_ERR_VERSION_MISMATCH = 0xDF55000C;
constexpr uint32_t UPG_ERR_FILE_CRC = 0xDF55000D;
constexpr uint32_t UPG_CONTINUE_AT_FIRMWARE = 0xDF550015;
constexpr uint32_t UPG_ERR_CATALOG_VERSION = 0xDF550017;
constexpr uint32_t UPG_ERR_FIRMWARE_FORMAT = 0xDF550018;
// Our host's own: another program is updating the terminal (TerminalBusyBy names it).
constexpr uint32_t UPG_ERR_TERMINAL_BUSY = 0xDF550020;
// Our host's own: the terminal's lock cannot be had (LockProblem says why), so nothing is written.
constexpr uint32_t UPG_ERR_LOCK_UNAVAILABLE = 0xDF550021;
// Our host's own: the installation history cannot record the attempt, and the user did not
// allow an installation without a record.
constexpr uint32_t UPG_ERR_NOT_RECORDED = 0xDF550022;
constexpr uint32_t UPG_ERR_VERSION_UNREADABLE = 0xFFFFFFFF;
