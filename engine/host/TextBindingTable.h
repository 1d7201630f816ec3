#pragma once

#include "core/LinkedList.h"
#include "script/CommandTree.h"

// A named, already parsed script that the engine's handler runs when a command of that name
// with no values matches no keyword.
struct TextBinding {
    char name[32] = {};
    CommandTree script;
};

// The table of text bindings: 26 buckets keyed by the name's first letter. Adding never
// replaces: a second binding of a name sits behind the first, which lookups keep finding.
class TextBindingTable {
public:
    TextBindingTable();
    ~TextBindingTable();
    TextBindingTable(const TextBindingTable&) = delete;
    TextBindingTable& operator=(const TextBindingTable&) = delete;

    // Parses text into a new binding; a parse error is logged and the binding keeps what was
    // parsed.
    void Add(const char* name, const char* text);
    CommandTree* Find(const char* name) const;

private:
    static constexpr int kBucketCount = 26;
    LinkedList<TextBinding>* m_buckets[kBucketCount] = {};
};
