// QUOTE: a value from outside (an option's value, a file name) made fit to echo in a
// one-line message: control characters shown escaped (a newline as \n, an escape as \x1b),
// so that none splits the line or reaches the terminal, and a long value cut (ending in
// "...") so that the reason after it is never lost.
#pragma once

#include <cstddef>

#include "base/module_id.h"

extern const ModuleId quote_module;

// The longest text quote_value writes for `most`, its ending zero included.
constexpr size_t quote_size(size_t most) {
    return most + 6;
}

// Writes "value" (in double quotes) into out, escaped, its inner text at most `most`
// characters; reads at most length bytes of value (or up to its zero byte). Returns out.
const char *quote_value(char *out, size_t size, const char *value, size_t length, size_t most);
// The same without the quotes.
const char *quote_escape(char *out, size_t size, const char *value, size_t length, size_t most);
