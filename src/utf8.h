#ifndef UTF8_H
#define UTF8_H

#include <QtGlobal>

// UTF-8 as the toolkit's decoder takes it: no overlong form, no surrogate,
// nothing above U+10FFFF, noncharacters allowed. The code table, the phrase
// file and the coding all read their bytes by these rules.

// Decodes the well-formed sequence of two to four bytes at p into cp and
// steps over it, or gives false.
bool decodeUtf8Sequence(const uchar *&p, const uchar *end, char32_t &cp);

// Decodes the well-formed character at p into cp and steps over it, or gives
// false. Inline for the characters that tables and phrases are made of.
inline bool decodeUtf8(const uchar *&p, const uchar *end, char32_t &cp)
{
    const uchar b = *p;
    if (b < 0x80) {
        cp = b;
        ++p;
        return true;
    }
    // Most characters of a Chinese text: three bytes whose lead can start
    // neither an overlong form nor a surrogate.
    if ((b & 0xF0) == 0xE0 && b != 0xE0 && b != 0xED && end - p > 2
        && ((p[1] ^ 0x80) | (p[2] ^ 0x80)) < 0x40) {
        cp = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
        return true;
    }
    // Characters outside the BMP, which large tables are full of.
    if (b >= 0xF0 && b <= 0xF4 && end - p > 3 && ((p[1] ^ 0x80) | (p[2] ^ 0x80) | (p[3] ^ 0x80)) < 0x40
        && (b != 0xF0 || p[1] >= 0x90) && (b != 0xF4 || p[1] < 0x90)) {
        cp = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6
                | (p[3] & 0x3F);
        p += 4;
        return true;
    }
    return decodeUtf8Sequence(p, end, cp);
}

// Whether all size bytes at data are well-formed UTF-8.
bool isWellFormedUtf8(const char *data, qsizetype size);

#endif // UTF8_H
