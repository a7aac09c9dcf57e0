#pragma once
// The catalog: member 0 of a package, a JSON object that names the package files and the
// terminal versions they fit. Parsing it drives the reading of the whole container.
#include <cstdint>
#include <istream>
#include <memory>

#include "base/PpuLoadStatus.h"
#include "base/PpuTypes.h"
#include "package/PpuContainerStream.h"

// Places `entry` in the installation list by its catalog type: pretreatment files at the
// head, bootloader files behind the leading pretreatment run, firmware files at the tail.
// 0 when placed; PPU_ERR_UNKNOWN_TYPE (entry dropped) for any other type.
int AddEntryByType(std::unique_ptr<PpuEntryNode>* list, std::unique_ptr<PpuEntry> entry);

// Reads member 0, parses it, reads and places one member per "File list" element, and
// reads the signature trailer. `signedLength` receives the number of bytes before the
// trailer, 0 when the package must be rejected; `reason` (optional) says why, and `error`
// (optional) where the parser stopped when the catalog is not valid JSON. The stream is
// rewound on every way out.
int ParsePpuCatalog(std::istream& stream, PpuPackage* package, int64_t* signedLength,
                    PpuLoadStatus* reason = nullptr, PpuCatalogError* error = nullptr);

// The same parse over the members that one pass over the file read beforehand
// (PpuContainerStream); the members it does not need are released. The signature trailer
// is the caller's. Accepted, or why the package must be rejected; `error` as above.
PpuLoadStatus ParsePpuCatalogMembers(PpuReadMembers members, PpuPackage* package,
                                     PpuCatalogError* error = nullptr);
