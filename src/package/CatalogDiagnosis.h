#pragma once
// Why a decrypted catalog that the JSON parser refused was refused. The wizard only learns
// that the package is not accepted; the package tool names the case: a wrong package key
// (the padding is wrong, or nothing decrypts to text), a wrong file name (only the first
// block is garbled: the IV comes from the name and CBC carries it into that block alone),
// or a catalog that decrypts but is not valid JSON, with the parser's own message.
#include <cstdint>
#include <vector>

#include "base/PpuLoadStatus.h"

// `padded` tells whether the catalog's padding was right; `parserMessage` is the parser's
// error text ("L:C: message" or "message (at L:C)"). `error` (optional) receives the
// parser's message and the line and column of the byte it stopped at when the result is
// CatalogNotJson; finding them parses the text again, so only callers that show them ask.
PpuLoadStatus DiagnoseCatalogText(const std::vector<uint8_t>& text, bool padded, const char* parserMessage,
                                  PpuCatalogError* error);

// Where and why the parser refused `text`, given its error text: its message, and the line
// and column (both from 1, the column in characters) of the byte it stopped at.
PpuCatalogError LocateParserError(const std::vector<uint8_t>& text, const char* parserMessage);
