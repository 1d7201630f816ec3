/*
 * Hashes and compares resource names for ResourceCache. Both functions fold ASCII letters to upper
 * case, so a name finds its entry whatever its case.
 */
#include "script/ResourceCache.h"

#include <cstdlib>

namespace {

char UpperCaseAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

int ResourceBucket(const char* name)
{
    int sum = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        int value = static_cast<signed char>(*c);
        if (value > 'Z') value -= 32;
        sum += value;
    }
    // For "AB": 65 + 66 = 131, less 'A' gives 66, and 66 modulo 26 gives bucket 14.
    int bucket = std::abs(sum - 'A');
    if (bucket >= 26) bucket %= 26;
    return bucket;
}

bool SameResourceName(const char* first, const char* second)
{
    for (;; ++first, ++second) {
        if (UpperCaseAscii(*first) != UpperCaseAscii(*second)) return false;
        if (*first == '\0') return true;
    }
}
