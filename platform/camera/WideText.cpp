/*
 * Converts between UTF-8 and wide text, one wchar_t per code point, which relies on the 32-bit
 * wchar_t of Linux. Neither direction fails: what cannot be converted becomes a question mark and
 * the rest goes on.
 */
#include "WideText.h"

#include <cstdint>

namespace camera {

std::wstring toWide(const std::string& utf8)
{
    std::wstring out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xe  ? 2
                    : (lead >> 3) == 0x1e ? 3
                                          : -1;
        // A multi-byte sequence must fit in the text: with size 3, a two-byte lead at index 2
        // gives 3 >= 3 and is replaced. The added 1 lets a plain byte at the end pass.
        if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(L'?');
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits. For C3 A9, extra is 1, the mask 0x1f leaves 3,
        // and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? lead : lead & (0x3f >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = utf8[i + k];
            valid = valid && (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        out.push_back(valid ? static_cast<wchar_t>(code) : L'?');
        // After a bad continuation only the lead is skipped, so C3 41 gives "?A" and the 41 is not
        // lost.
        i += valid ? extra + 1 : 1;
    }
    return out;
}

std::string toUtf8(const std::wstring& wide)
{
    std::string out;
    for (wchar_t wc : wide) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x10000) {
            // For example 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xe0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else if (c < 0x110000) {
            out.push_back(static_cast<char>(0xf0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

} // namespace camera
