/*
 * Renders widgets into framed pictures and builds a signed test package on disk. Framed grabs a
 * widget and draws a bar around it, Over lays one framed picture on another, and both kinds reach
 * the disk through SaveImage, whose result the callers pass on. WriteInstallPackage works in a
 * fixed order: fresh keys, one part image, the catalog, then the members and the signature. It
 * leaves the new keys set for the process, so the same program can open the package afterwards.
 */
#include "ShotSupport.h"

#include <QPainter>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "package/PackageKeys.h"
#include "package/PackageSignature.h"
#include "package/PackageWriter.h"
#include "package/PartBuilder.h"

namespace {
constexpr int kTitleBar = 24;
}  // namespace

QImage Framed(QWidget& window) {
  const QPixmap client = window.grab();
  const int bar = kTitleBar;
  // One pixel of the fill stays visible left, right and below as the border: a 400x300 client
  // gives a 402x325 picture.
  QImage image(client.width() + 2, client.height() + bar + 1, QImage::Format_RGB32);
  image.fill(QColor(0x44, 0x4c, 0x56));
  QPainter p(&image);
  const QPixmap icon = window.windowIcon().pixmap(16, 16);
  p.drawPixmap(6, (bar - 16) / 2, icon);
  QFont font = window.font();
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(28, 0, image.width() - 60, bar), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
  p.drawText(QRect(image.width() - 24, 0, 18, bar), Qt::AlignCenter, QStringLiteral("×"));
  p.drawPixmap(1, bar, client);
  return image;
}

bool SaveImage(const QImage& image, const QString& path) {
  const bool ok = image.save(path);
  std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "cannot write", path.toUtf8().constData());
  return ok;
}

bool Save(QWidget& window, const QString& path) {
  return SaveImage(Framed(window), path);
}

QImage Over(QWidget& window, QWidget& box, QPoint* boxClient) {
  QImage image = Framed(window);
  const QImage top = Framed(box);
  const QPoint at((image.width() - top.width()) / 2, (image.height() - top.height()) / 2);
  QPainter p(&image);
  p.drawImage(at, top);
  p.end();
  // Framed puts the client at (1, kTitleBar), so a box drawn at (100, 100) has its client at (101,
  // 124).
  if (boxClient != nullptr) *boxClient = at + QPoint(1, kTitleBar);
  return image;
}

bool SaveOver(QWidget& window, QWidget& box, const QString& path) {
  return SaveImage(Over(window, box), path);
}

bool WriteInstallPackage(const std::string& path, std::string* error, int parts) {
  RsaKeyPair pair;
  if (!GenerateRsaKeyPair(kPackageKeyBits, &pair, error)) return false;
  PackageKey key{};
  if (!GeneratePackageKey(&key)) {
    *error = "cannot make a package key";
    return false;
  }
  // Only the public half is set here; the private key stays local and signs the package below.
  // Another call replaces both keys, so an earlier package no longer matches them.
  SetPackageKeys(key, pair.publicKeyPem);

  PartSpec part;
  part.form = PartHeaderForm::Versioned;
  part.kind = 2;
  // One byte per version number: 4.7.1 becomes 0x040701, and the loader's 1.3.0 becomes 0x010300.
  part.fwVersion = 4u << 16 | 7u << 8 | 1u;
  part.loaderVersion = 1u << 16 | 3u << 8;
  part.deviceNumber = 12345;
  part.descriptor = "Cross cert list V1.2.3 pu";
  part.payload = GeneratePayload(64 * 1024, 1);
  std::vector<uint8_t> partFile;
  if (!BuildDownloadFile(part, &partFile, error)) return false;

  // Several parts: the terminal's loader is then not listed as supported, so that every part
  // is installed.
  struct Named {
    const char* name;
    const char* type;
    const char* subject;
  };
  // Any count above 1 gives these same three parts, and anything else gives the firmware alone.
  const std::vector<Named> named =
      parts > 1 ? std::vector<Named>{{"pretreatment.bin", "Pretreatment", "Pretreatment"},
                                     {"bootloader.bin", "Bootloader", "Bootloader 1.3.0"},
                                     {"firmware.bin", "Firmware", "Firmware 4.7.1"}}
                : std::vector<Named>{{"firmware.bin", "Firmware", "Firmware 4.7.1"}};

  // The ordered type keeps the keys in the order they are added; plain json would sort them.
  nlohmann::ordered_json catalog;
  catalog["Catalog version"] = "2";
  catalog["PPU Header version"] = "1";
  catalog["DFU files have PPU header"] = true;
  catalog["Overview"] = {{"Company", "Talvena"}, {"Subject", "Firmware update 4.7.1"}};
  nlohmann::ordered_json terminal;
  terminal["Terminal type"] = "710";
  terminal["Bootloader supported versions"] =
      parts > 1 ? nlohmann::ordered_json::array() : nlohmann::ordered_json::array({{{"Version", "1.2.0"}}});
  terminal["Firmware supported versions"] = nlohmann::ordered_json::array({{{"Version", "4.7.0"}}});
  catalog["Terminal information"] = terminal;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const Named& n : named)
    files.push_back({{"File name", n.name}, {"Subject", n.subject}, {"Type", n.type}});
  catalog["File list"] = files;
  const std::string catalogText = catalog.dump(2);

  std::vector<PpuMemberSource> members;
  members.push_back({"catalog.json.enc", std::vector<uint8_t>(catalogText.begin(), catalogText.end())});
  // The catalog lists "firmware.bin" while its member is "firmware.bin.enc". With several parts,
  // each member holds the same part image under another name.
  for (const Named& n : named) members.push_back({std::string(n.name) + ".enc", partFile});
  const bool ok = WritePpuPackageFile(path, members, key, pair.privateKeyPem, error);
  WipeMemory(key.data(), key.size());
  return ok;
}

QString Option(const QStringList& args, const QString& name) {
  const qsizetype at = args.indexOf(name);
  // A missing name, or one that ends the command line, gives an empty string, which callers take
  // as not asked for.
  return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}
