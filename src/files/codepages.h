// The two single-byte encodings of Central European text files, as tables of code points.
#pragma once

#include <cstdint>

namespace korvel {

// Windows-1250 bytes 0x80 to 0xBF; 0 marks the five bytes the encoding leaves undefined.
extern const char16_t kCp1250_80_BF[64];
// ISO-8859-2 bytes 0xA0 to 0xBF (0x80 to 0x9F are the C1 controls, U+0080 to U+009F).
extern const char16_t kIso8859_2_A0_BF[32];
// Bytes 0xC0 to 0xFF: the same letters in both encodings.
extern const char16_t kLatin2_C0_FF[64];

// The code point of `byte`; Windows-1250 gives 0 for an undefined byte.
char16_t cp1250_to_unicode(uint8_t byte);
char16_t iso8859_2_to_unicode(uint8_t byte);

}  // namespace korvel
