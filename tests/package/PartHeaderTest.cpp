// The part-header readers and the version texts of download files.
#include <gtest/gtest.h>

#include <cstring>

#include "PackageTestKit.h"
#include "device/DeviceLibrary.h"
#include "package/DfuSuffix.h"
#include "package/PartHeader.h"

namespace {

// Tests the readers of download files against files made by the part builder, and the builder
// against the readers. Small helpers describe a versioned or an older header, build the file, and
// shorten it or wrap it in an entry. Tests then patch single bytes at fixed offsets to reach
// headers that the builder refuses to make or does not produce. The later tests cover the version
// words used for downloads and the builder's own refusals and layout.
std::vector<uint8_t> Part(const PartSpec& spec) {
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_TRUE(BuildDownloadFile(spec, &file, &error)) << error;
  return file;
}

// The bytes of the version values all differ, so exchanged fields or a wrong byte order would show
// in the results.
PartSpec Versioned(int kind, std::optional<std::string> descriptor = std::nullopt) {
  PartSpec spec;
  spec.kind = kind;
  spec.fwVersion = 0x010203;
  spec.loaderVersion = 0x040506;
  spec.deviceNumber = 0x12345678;
  spec.targets = {7, 8, 9};
  spec.descriptor = std::move(descriptor);
  return spec;
}

// bcdDevice repeats the firmware version because ReadDownloadVersions takes that version from the
// DFU suffix, not from the header.
PartSpec Older(int place, uint16_t fw, uint16_t loader) {
  PartSpec spec;
  spec.form = PartHeaderForm::Older;
  spec.olderPlace = place;
  spec.fwVersion = fw;
  spec.loaderVersion = loader;
  spec.bcdDevice = fw;
  return spec;
}

// Takes its argument by value, so the caller's part keeps its full length.
std::vector<uint8_t> Cut(std::vector<uint8_t> data, size_t length) {
  data.resize(length);
  return data;
}

PpuEntry Entry(std::vector<uint8_t> data, const char* type = "Firmware") {
  PpuEntry entry;
  entry.data = std::move(data);
  entry.info = std::make_unique<PpuFileInfo>();
  entry.info->type = type;
  return entry;
}

TEST(PartHeader, VersionedHeadersOfBothKindsAreRead) {
  for (int kind : {1, 2}) {
    const std::vector<uint8_t> file = Part(Versioned(kind));
    PartHeaderInfo h;
    ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u);
    EXPECT_TRUE(h.versioned);
    EXPECT_EQ(h.kind, kind);
    EXPECT_EQ(h.fwValue, 0x010203u);
    EXPECT_EQ(h.loaderValue, 0x040506u);
    EXPECT_EQ(h.fwText, "001.002.003");
    EXPECT_EQ(h.loaderText, "004.005.006");
    EXPECT_EQ(h.deviceNumber, 0x12345678u);
    // Slots behind the last target are 0, and the ninth is there so that a list of eight still
    // ends in a zero.
    EXPECT_EQ(h.targetList, (std::array<uint32_t, 9>{7, 8, 9, 0}));
    EXPECT_FALSE(h.descriptor);
  }
}

TEST(PartHeader, OlderHeaderPlacesItsBcdWordsByBitsFourToSeven) {
  for (int place : {0, 1}) {
    const std::vector<uint8_t> file = Part(Older(place, 0x0312, 0x0105));
    PartHeaderInfo h;
    ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u);
    EXPECT_FALSE(h.versioned);
    EXPECT_EQ(h.fwValue, 0x0312u);
    EXPECT_EQ(h.loaderValue, 0x0105u);
    EXPECT_EQ(h.fwText, "003.012.---");
    EXPECT_EQ(h.loaderText, "001.005.---");
  }
  std::vector<uint8_t> file = Part(Older(1, 0x0312, 0x0105));
  // The upper four bits of byte 0 are the place, here 3. ReadDownloadVersions is stricter: with
  // place 2 it reports a loader version of 0.
  file[0] = 0x30;  // any non-zero place value means 352 here
  PartHeaderInfo h;
  ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u);
  EXPECT_EQ(h.fwValue, 0x0312u);
}

TEST(PartHeader, TargetListEndsAtZeroOrAfterEightValues) {
  PartSpec spec = Versioned(1);
  spec.targets = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> file = Part(spec);
  PartHeaderInfo h;
  ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u);
  EXPECT_EQ(h.targetList, (std::array<uint32_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  // Clearing the low byte is enough, because the value 3 is stored in little-endian order. The
  // header info still holds the eight targets of the first read, so this also checks that old
  // values behind the new end are cleared.
  file[392 + 4 * 2] = 0;  // third value becomes 0
  ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u);
  EXPECT_EQ(h.targetList, (std::array<uint32_t, 9>{1, 2, 0}));
}

TEST(PartHeader, UnknownKindAndShortPartsAreRefusedWithoutReading) {
  std::vector<uint8_t> kind3 = Part(Versioned(2));
  kind3[1] = 0x03;
  // Each length falls just short of what its header needs. Kind 1 needs 528 + 63 = 591 bytes, and
  // an older header with place 1 has its loader word at 354 and 355, so it needs 356. The kind 0
  // bytes have the versioned mark in byte 2 but no valid kind in byte 1.
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"kind 3", kind3},
      {"kind 0", std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}},
      {"kind 1 cut before the descriptor area ends", Cut(Part(Versioned(1)), 590)},
      {"kind 2 cut inside the target list", Cut(Part(Versioned(2)), 679)},
      {"older cut inside its versions", Cut(Part(Older(1, 0x0312, 0x0105)), 355)},
      {"three bytes", std::vector<uint8_t>{1, 2, 3}},
  };
  for (const auto& c : cases) {
    PartHeaderInfo h;
    // A refused part must leave the caller's structure as it was.
    h.fwText = "untouched";
    EXPECT_EQ(ReadPartHeader(c.data.data(), c.data.size(), &h), UPG_ERR_FIRMWARE_FORMAT) << c.what;
    EXPECT_EQ(h.fwText, "untouched") << c.what;
  }
  // The shortest kind 1 part that is still accepted, one byte longer than the refused one above.
  const std::vector<uint8_t> exact = Cut(Part(Versioned(1)), 591);
  PartHeaderInfo h;
  EXPECT_EQ(ReadPartHeader(exact.data(), exact.size(), &h), 0u);
  EXPECT_EQ(ReadPartHeader(nullptr, 10, &h), kPartHeaderMissingArgument);
  EXPECT_EQ(ReadPartHeader(exact.data(), exact.size(), nullptr), kPartHeaderMissingArgument);
}

TEST(PartHeader, DescriptorNamesCrossCertificateLists) {
  // The text before "(" is the descriptor, and an empty one differs from none at all. The search
  // covers 63 bytes: with 62 characters in front the "(" is at 590 and found, with 63 it is at 591
  // and missed, and a zero byte before it also ends the search. "Cross" matches in any case, the
  // "V" only as a capital. "pu" or "tu" must stand as a word of its own, so "1 pu x" gets PU and
  // "1 pux" a question mark.
  const struct {
    std::string area;  // bytes at 528
    std::optional<std::string> descriptor;
    bool cross;
    std::string infoText;
    std::optional<std::string> version;
  } cases[] = {
      {"Cross cert list V1.2.3 pu(", "Cross cert list V1.2.3 pu", true,
       "Cross Zertifikate Version: 1.2.3 puPU", "1.2.3 pu"},
      {"Cross list(", "Cross list", true, "Cross Zertifikate Version: ?", std::nullopt},
      {"CROSS list V2.0 tu(c)", "CROSS list V2.0 tu", true, "Cross Zertifikate Version: 2.0 tuTU", "2.0 tu"},
      {"Cross V1 pu x(", "Cross V1 pu x", true, "Cross Zertifikate Version: 1 pu xPU", "1 pu x"},
      {"Cross V1 pux(", "Cross V1 pux", true, "Cross Zertifikate Version: 1 pux?", "1 pux"},
      {"cross Vx V3.1(", "cross Vx V3.1", true, "Cross Zertifikate Version: 3.1?", "3.1"},
      {"Cross list V(", "Cross list V", true, "Cross Zertifikate Version: ?", std::nullopt},
      {"Cross list v1.0(", "Cross list v1.0", true, "Cross Zertifikate Version: ?", std::nullopt},
      {"Firmware V1.0(", "Firmware V1.0", false, "", std::nullopt},
      {"(", "", false, "", std::nullopt},
      {std::string(63, 'x'), std::nullopt, false, "", std::nullopt},
      {std::string(62, 'x') + "(", std::string(62, 'x'), false, "", std::nullopt},
      {std::string(63, 'x') + "(", std::nullopt, false, "", std::nullopt},
      {std::string("Cross\0(", 7), std::nullopt, false, "", std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = Part(Versioned(2));
    // Copies by the string's size and not up to a terminator, since one case contains a zero byte.
    std::memcpy(file.data() + 528, c.area.data(), c.area.size());
    PartHeaderInfo h;
    ASSERT_EQ(ReadPartHeader(file.data(), file.size(), &h), 0u) << c.area;
    EXPECT_EQ(h.descriptor, c.descriptor) << c.area;
    EXPECT_EQ(h.crossCert, c.cross) << c.area;
    EXPECT_EQ(h.infoText, c.infoText) << c.area;
    EXPECT_EQ(h.crossVersion, c.version) << c.area;
  }
}

TEST(PartHeader, DownloadVersionsComeFromTheSuffixAndTheOlderHeader) {
  const struct {
    const char* what;
    std::vector<uint8_t> data;
    uint32_t result;
    uint16_t fw, loader;
  } cases[] = {
      {"older at 224", Part(Older(0, 0x0312, 0x0105)), 0, 0x0312, 0x0105},
      {"older at 352", Part(Older(1, 0x0400, 0x0299)), 0, 0x0400, 0x0299},
      {"loader not BCD", Part(Older(0, 0x0312, 0x0105)), 0, 0x0312, 0},
      {"sixteen bytes", std::vector<uint8_t>(16, 0), kPartErrorBadSize, 0, 0},
      {"firmware 0x0A00", Part(Older(0, 0x0312, 0x0105)), kPartErrorBadData, 0, 0},
      {"place 2", Part(Older(0, 0x0312, 0x0105)), 0, 0x0312, 0},
      {"loader too near the end", std::vector<uint8_t>(226 + 16, 0), 0, 0x0001, 0},
      {"loader just inside", std::vector<uint8_t>(226 + 17, 0), 0, 0, 0x0001},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> d = c.data;
    const std::string what = c.what;
    // The loader word 0x0105 becomes 0x010A, which is not BCD. That costs just the loader version;
    // the call still succeeds.
    if (what == "loader not BCD") d[226] = 0x0A;
    // Byte size - 15 is the high byte of bcdDevice in the 16-byte suffix, so 0x0312 becomes
    // 0x0A12. A firmware version that is not BCD fails the whole call.
    if (what == "firmware 0x0A00") d[d.size() - 15] = 0x0A;
    if (what == "place 2") d[0] = 0x20;
    // The length test keeps the "loader not BCD" part out of this patch. With 242 bytes, 226 + 16
    // is not below the length, so no loader is read, and byte 226 is the first suffix byte, which
    // makes the firmware 0x0001. With 243 bytes the loader word is read as 0x0001 and the suffix
    // starts one byte later, so the firmware is 0.
    if (what.rfind("loader ", 0) == 0 && d.size() < 250) d[226] = 0x01;  // offset + 16 against the length
    PpuEntry entry = Entry(d);
    uint16_t fw = 0xEEEE, loader = 0xEEEE;
    EXPECT_EQ(ReadDownloadVersions(&entry, &fw, &loader), c.result) << c.what;
    // After a failure the outputs are not compared, so callers should look at the result first.
    if (c.result == 0) {
      EXPECT_EQ(fw, c.fw) << c.what;
      EXPECT_EQ(loader, c.loader) << c.what;
    }
  }
  uint16_t fw = 0, loader = 0;
  EXPECT_EQ(ReadDownloadVersions(nullptr, &fw, &loader), kPartErrorBadSize);
}

TEST(PartHeader, FirmwareHeaderFormatIsByteTwoOfFirmwareEntriesOnly) {
  EXPECT_EQ(FirmwareHeaderFormat(nullptr), 0xFF);
  PpuEntry versioned = Entry(Part(Versioned(2)));
  EXPECT_EQ(FirmwareHeaderFormat(&versioned), 1);
  PpuEntry older = Entry(Part(Older(1, 0x0312, 0)));
  EXPECT_EQ(FirmwareHeaderFormat(&older), 0);
  // The same bytes that gave 1 above; the entry type alone turns the answer into 0xFF.
  PpuEntry loader = Entry(Part(Versioned(2)), "Bootloader");
  EXPECT_EQ(FirmwareHeaderFormat(&loader), 0xFF);
}

TEST(PartHeader, EntryVersionTextDropsLeadingZeros) {
  // The trailing space belongs to the text, and the dialog's row relies on it when it appends the
  // loader part.
  EXPECT_EQ(EntryVersionText(0x0312), "V 3.12 ");
  EXPECT_EQ(EntryVersionText(0x0105), "V 1.5 ");
}

TEST(PartBuilder, RefusesSpecsTheReadersCouldNotTakeBack) {
  // Each spec departs from a buildable one in a single point. A zero target would end the list
  // early, a "(" would cut the descriptor short, and 63 characters would leave no room for the
  // closing "(" in the 63-byte area.
  const struct {
    const char* what;
    PartSpec spec;
  } cases[] = {
      {"kind 3",
       [] {
         PartSpec s;
         s.kind = 3;
         return s;
       }()},
      {"nine targets",
       [] {
         PartSpec s;
         s.targets.assign(9, 1);
         return s;
       }()},
      {"zero target",
       [] {
         PartSpec s;
         s.targets = {1, 0};
         return s;
       }()},
      {"descriptor with (",
       [] {
         PartSpec s;
         s.descriptor = "a(b";
         return s;
       }()},
      {"descriptor of 63",
       [] {
         PartSpec s;
         s.descriptor = std::string(63, 'd');
         return s;
       }()},
      {"version over 24 bits",
       [] {
         PartSpec s;
         s.fwVersion = 0x1000000;
         return s;
       }()},
      {"older not BCD",
       [] {
         // The digit A cannot occur in the BCD version words of an older header.
         PartSpec s = Older(0, 0x0A00, 0);
         return s;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(BuildDownloadFile(c.spec, &file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(PartBuilder, WritesHeaderPayloadAndSuffix) {
  PartSpec spec = Versioned(1, "Cross list V1.0 pu");
  spec.payload = {1, 2, 3};
  spec.bcdDevice = 0x0102;
  spec.idProduct = 0x0042;
  spec.idVendor = 0x2AB7;
  const std::vector<uint8_t> file = Part(spec);
  ASSERT_EQ(file.size(), kBuiltHeaderSize + 3 + 16);
  // In little-endian order the bytes are 00 01 01 00: kind 1 in byte 1 and the versioned mark in
  // byte 2.
  EXPECT_EQ(ReadLe32(file.data()), 0x00010100u);
  // The loader version comes before the firmware version here, as in the older header it is the
  // other way round.
  EXPECT_EQ(ReadLe32(file.data() + 348), 0x040506u);
  EXPECT_EQ(ReadLe32(file.data() + 352), 0x010203u);
  EXPECT_EQ(ReadLe32(file.data() + 388), 0x12345678u);
  // The descriptor has 18 characters and the builder adds the "(", so 19 bytes end at 547.
  EXPECT_EQ(std::string(file.begin() + 528, file.begin() + 547), "Cross list V1.0 pu(");
  EXPECT_EQ(file[kBuiltHeaderSize], 1);
  const std::optional<DfuSuffix> suffix = ReadDfuSuffix(file.data(), file.size());
  ASSERT_TRUE(suffix);
  EXPECT_EQ(suffix->bcdDevice, 0x0102);
  EXPECT_EQ(suffix->idProduct, 0x0042);
  EXPECT_EQ(suffix->idVendor, 0x2AB7);
  EXPECT_TRUE(DfuSuffixCrcMatches(file.data(), file.size()));
}

}  // namespace
