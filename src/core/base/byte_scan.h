#pragma once

// Looks for a few given bytes in long texts sixteen bytes at a time. The table files are
// written and read whole, and a byte-by-byte look at every character of a file of a million
// rows costs more than formatting it; the compiler's own vectorizer leaves these loops alone at
// the optimization level the program is built with, so they are written with vectors (GCC's
// and Clang's vector extensions, which become SSE2 on x86-64 and plain words elsewhere).

#include <cstddef>
#include <cstring>
#include <string_view>

namespace bytescan {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 splat(char c) {
    return Bytes16{} + static_cast<unsigned char>(c);
}

inline Bytes16 load(const char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool anyLane(Bytes16 v) {
    unsigned long long halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Where the first of the bytes a, b or c stands in text at or after from; npos when none.
inline size_t findAnyOf(std::string_view text, size_t from, char a, char b, char c) {
    const Bytes16 va = splat(a), vb = splat(b), vc = splat(c);
    size_t i = from;
    for (; i + 16 <= text.size(); i += 16) {
        const Bytes16 v = load(text.data() + i);
        if (anyLane(Bytes16((v == va) | (v == vb) | (v == vc))))
            break; // the byte is among these sixteen: found below
    }
    for (; i < text.size(); ++i) {
        const char x = text[i];
        if (x == a || x == b || x == c)
            return i;
    }
    return std::string_view::npos;
}

struct Census {
    size_t matches = 0;   // bytes equal to the counted one
    bool flagged = false; // whether any byte equals one of the flagged ones
};

// Counts the bytes of text equal to counted, and tells whether any equals a, b or c.
inline Census countAndFlag(std::string_view text, char counted, char a, char b, char c) {
    const Bytes16 vs = splat(counted), va = splat(a), vb = splat(b), vc = splat(c);
    Census out;
    Bytes16 flags{};
    const char* p = text.data();
    size_t n = text.size();
    while (n >= 16) {
        // A lane counts to at most 255 before it is added up.
        size_t chunks = n / 16 < 255 ? n / 16 : 255;
        n -= chunks * 16;
        Bytes16 lanes{};
        for (; chunks > 0; --chunks, p += 16) {
            const Bytes16 v = load(p);
            lanes -= Bytes16(v == vs); // a match is all ones: minus one is plus one
            flags |= Bytes16((v == va) | (v == vb) | (v == vc));
        }
        for (int l = 0; l < 16; ++l)
            out.matches += lanes[l];
    }
    bool tail = false;
    for (; n > 0; --n, ++p) {
        out.matches += *p == counted;
        tail |= *p == a || *p == b || *p == c;
    }
    out.flagged = tail || anyLane(flags);
    return out;
}

} // namespace bytescan
