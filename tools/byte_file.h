// Whole files as bytes, and the little-endian numbers the tune and WAV tools poke at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/byte_order.h"

// The file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> bytes_read(const std::string &path) {
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

inline unsigned bytes_get16(const std::vector<uint8_t> &b, size_t at) {
    return le_get16(b.data() + at);
}
inline uint32_t bytes_get32(const std::vector<uint8_t> &b, size_t at) {
    return le_get32(b.data() + at);
}
inline void bytes_put16(std::vector<uint8_t> *b, size_t at, unsigned v) {
    le_put16(b->data() + at, uint16_t(v));
}
inline void bytes_put32(std::vector<uint8_t> *b, size_t at, uint32_t v) {
    le_put32(b->data() + at, v);
}
