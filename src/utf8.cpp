/*
 * Checks and decodes UTF-8 by the rules of utf8.h: decodeUtf8Sequence takes whatever lead the
 * inline fast paths of decodeUtf8 pass on, and isWellFormedUtf8 walks a buffer with decodeUtf8.
 */
#include "utf8.h"

#include <cstring>

bool decodeUtf8Sequence(const uchar *&p, const uchar *end, char32_t &cp)
{
    const uchar b = *p;
    int more;
    char32_t min;
    // Bytes 0x80 to 0xC1 are continuation bytes or leads of overlong two-byte forms.
    if (b < 0xC2)
        return false;
    if (b < 0xE0) {
        more = 1;
        min = 0x80;
        cp = b & 0x1F;
    } else if (b < 0xF0) {
        more = 2;
        min = 0x800;
        cp = b & 0x0F;
    } else if (b < 0xF5) {
        more = 3;
        min = 0x10000;
        cp = b & 0x07;
    } else {
        return false;
    }
    // With lead E4 and only two bytes left, end - p is 2, not above more, so false.
    if (end - p <= more)
        return false;
    for (int i = 1; i <= more; ++i) {
        const uchar c = p[i];
        if ((c & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // min rejects longer overlong forms: E0 80 80 gives 0, below 0x800.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return false;
    p += more + 1;
    return true;
}

bool isWellFormedUtf8(const char *data, qsizetype size)
{
    const uchar *p = reinterpret_cast<const uchar *>(data);
    const uchar *end = p + size;
    char32_t cp;
    while (p < end) {
        if (*p < 0x80) {
            // ASCII comes in runs: eight bytes at a time.
            ++p;
            quint64 word;
            // memcpy reads unaligned bytes; the mask tests each byte's high bit.
            while (end - p >= 8 && (memcpy(&word, p, 8), !(word & 0x8080808080808080ULL)))
                p += 8;
        } else if (!decodeUtf8(p, end, cp)) {
            return false;
        }
    }
    return true;
}
