/*
 * Looks up the no-terminal text by language only for step 0 without rows.
 */
#include "device/EmptyTerminalList.h"

#include "texts/HostTexts.h"

std::string EmptyTerminalListText(int step, int rows, int langOffset) {
  if (step != 0 || rows > 0) return {};
  return texts::HostTextFor(texts::HostText::NoTerminalFound, texts::LanguageFromOffset(langOffset));
}
