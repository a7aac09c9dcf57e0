#pragma once
// The seven trilingual notices. Their texts live in the program, not in the string table.
#include <string>

#include "texts/Language.h"

namespace texts {

enum class NoticeKind {
  Welcome,
  Prepare,
  ProductMismatch,
  VersionMismatch,
  ConfigNotStarted,
  Success,
  Abort
};

struct ContactData {
  std::string supportPhoneNumber;
  std::string supportWebAddress;
};

struct NoticeText {
  std::string caption;
  std::string text;
};

// Caption and text of a notice. `argument` is inserted where the notice takes one
// (the German success notice inserts the information text).
NoticeText NoticeFor(NoticeKind kind, Language lang, const ContactData& contact,
                     const std::string& argument = {});

// The fixed texts of the two catalog result codes (shown without icon).
std::string CatalogVersionText(Language lang);
std::string FirmwareFormatText(Language lang);

}  // namespace texts
