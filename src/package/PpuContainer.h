#pragma once
// The package container: ustar-like 512-byte header blocks, each followed by the member's
// AES-256-CBC ciphertext, then a 512-byte signature trailer.
#include <cstddef>
#include <cstdint>
#include <istream>

#include "base/PpuTypes.h"

constexpr int64_t kPpuBlockSize = 512;
constexpr size_t kMemberNameLength = 100;
constexpr size_t kSizeFieldOffset = 124;
constexpr size_t kSizeFieldLength = 12;

// The size field read like strtol with base 8 over at most 12 characters: leading white
// space skipped, an optional sign, octal digits up to the first other character.
int64_t ConvertSizeField(const char* field);

// Where the header after a member of `size` data bytes whose header is at `position` lies.
// Data whose size is a multiple of 512 is followed by one extra padding block.
int64_t NextMemberPosition(int64_t position, int64_t size);

// Takes the name and kind from a header block and returns the member's data size: 0 when
// the size field is not positive, exceeds 32 bits or asks for more than the `left` bytes
// that the file holds from the header on.
int64_t ReadMemberHeader(const char* header, int64_t left, int32_t kind, PpuEntry* entry);

// Reads the member whose header begins at `*position`, fills name, kind and the decrypted
// data of `entry`, and moves `*position` on to the next member. A size field that is not
// positive or asks for more bytes than the stream still holds is PPU_ERR_READ before any
// buffer is obtained. `padded` (optional) receives whether the data's padding was right.
int ReadPpuEntry(std::istream& stream, int32_t kind, PpuEntry* entry, int64_t* position,
                 bool* padded = nullptr);

// Cuts `suffix` off `name` in place when the text from the last '.' on equals it without
// regard to letter case.
void StripEncSuffix(char* name, const char* suffix);
