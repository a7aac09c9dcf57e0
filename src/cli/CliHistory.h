#pragma once
// zozi-upgrade --history: the newest attempts of the installation history, as a table or as
// JSON, chosen by terminal and time.
#include <cstdio>
#include <string>

#include "texts/Language.h"

// How many attempts --history shows unless told otherwise.
constexpr long kHistoryShownByDefault = 50;

struct HistoryRequest {
  long limit = 0;  // 0: kHistoryShownByDefault
  bool all = false;
  std::string terminal;
  std::string since;  // UTC time text
  bool json = false;
  texts::Language language =
      texts::Language::English;  // of the text table and the lines beside it; JSON stays English
};

// 0, also for an empty history; kCliSetup when the history cannot be read.
int PrintHistory(const std::string& path, const HistoryRequest& request, std::FILE* out, std::FILE* err);
