/*
 * Both public calls share one writer, which copies the value byte by byte through shown, escaping
 * control bytes, and ends with "..." once the next piece would pass most shown characters.
 */
#include "base/quote.h"

#include <cstdio>
#include <cstring>

const ModuleId quote_module = {"QUOTE", "20261213", "KV"};

namespace {

// One byte as it is shown: itself, or an escape of 2 or 4 characters.
size_t shown(unsigned char c, char out[5]) {
    const char *named = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
    if (named) return size_t(snprintf(out, 5, "%s", named));
    // Other bytes below 0x20, and 0x7F, become \x with two hex digits; bytes from 0x80 up pass
    // unchanged.
    if (c < 0x20 || c == 0x7F) return size_t(snprintf(out, 5, "\\x%02x", c));
    out[0] = char(c);
    out[1] = 0;
    return 1;
}

const char *write(char *out, size_t size, const char *value, size_t length, size_t most,
                  bool quotes) {
    if (!out || !size) return out;
    if (!value) value = "";
    // One byte stays free for the ending zero.
    const size_t room = size - 1;
    size_t at = 0;
    auto put = [&](const char *text, size_t n) {
        // A piece that does not fit whole is dropped and at stays at room, so no escape is cut
        // midway.
        if (at + n <= room) memcpy(out + at, text, n);
        at = at + n <= room ? at + n : room;
    };
    if (quotes) put("\"", 1);
    size_t used = 0;
    const char *end = value + strnlen(value, length);
    for (const char *p = value; p < end; p++) {
        char piece[5];
        const size_t n = shown(static_cast<unsigned char>(*p), piece);
        // With most 4, "ab\ncd" gives ab\n... because c would make 5.
        if (used + n > most) {
            put("...", 3);
            break;
        }
        put(piece, n);
        used += n;
    }
    if (quotes) put("\"", 1);
    out[at] = 0;
    return out;
}

} // namespace

const char *quote_value(char *out, size_t size, const char *value, size_t length, size_t most) {
    return write(out, size, value, length, most, true);
}

const char *quote_escape(char *out, size_t size, const char *value, size_t length, size_t most) {
    return write(out, size, value, length, most, false);
}
