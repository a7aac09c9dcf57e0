#pragma once
// One installation attempt as the history keeps it: who, which terminal, which package,
// each part and how it ended, the outcome. The wizard fills it as the attempt goes on and
// it is written once, when the outcome is known (or when the wizard ends first).
#include <nlohmann/json.hpp>
#include <string>

class InstallHistory {
 public:
  // path: the history file, empty for none (scenarios). via: "window" or "cli".
  InstallHistory(std::string path, std::string via) : m_path(std::move(path)), m_via(std::move(via)) {}

  void SetPackage(const std::string& path);  // the package file just accepted
  // A part begins; the first part of an attempt opens the record.
  void PartBegins(const std::string& terminal, const std::string& model, const std::string& product,
                  const std::string& versionBefore, const std::string& part, const std::string& name,
                  const std::string& backup);
  void PartEnds(const std::string& result, const std::string& code);
  // The attempt's outcome. A pending outcome (not verifiable yet) is written only by a
  // later End or by Close.
  void End(const std::string& result, const std::string& code, const std::string& versionAfter,
           bool pending = false);
  // The wizard ends: an attempt still open is written with `result` (or its pending one).
  void Close(const std::string& result);
  bool IsOpen() const { return !m_record.is_null(); }
  bool AnyPartWritten() const;
  const std::string& LastError() const { return m_error; }

 private:
  void Write();

  std::string m_path;
  std::string m_via;
  std::string m_packagePath;
  std::string m_packageDigest;
  nlohmann::json m_record;  // null while no attempt is open
  bool m_pending = false;
  std::string m_error;
};

// The login name of the user running the program.
std::string CurrentUserName();
// UTC now, e.g. 2026-12-14T09:41:07Z.
std::string UtcTimeText();
