/*
 * Stores named, already parsed scripts in the bucket that LetterBucket picks for each name; a
 * bucket's pooled linked list is created on the first Add that lands there. Add appends to the
 * bucket and Find walks it from the front, so the first binding added for a name is the one every
 * later lookup returns. The destructor clears each script before it deletes the bucket.
 */
#include "host/TextBindingTable.h"

#include "core/LetterBucket.h"
#include "core/TextBuffer.h"

#include <cstring>

namespace {

ContainerPool<TextBinding>& BindingPool()
{
    // A function-local static is built on first use, so the pool exists by the first Add, whatever
    // order the library's static objects are initialised in.
    static ContainerPool<TextBinding> pool("TextBinding");
    return pool;
}

} // namespace

TextBindingTable::TextBindingTable() = default;

TextBindingTable::~TextBindingTable()
{
    for (LinkedList<TextBinding>* bucket : m_buckets) {
        if (bucket == nullptr) continue;
        for (Container<TextBinding>* node = bucket->First(); node != nullptr; node = node->next)
            node->item.script.Clear();
        delete bucket;
    }
}

void TextBindingTable::Add(const char* name, const char* text)
{
    // A reference to the slot, so a list created here is stored back into the table.
    LinkedList<TextBinding>*& bucket = m_buckets[LetterBucket(name)];
    if (bucket == nullptr) bucket = new LinkedList<TextBinding>(&BindingPool());
    TextBinding& binding = bucket->Append()->item;
    CopyText(binding.name, name);
    binding.script.Clear();
    binding.script.Parse(text, static_cast<int>(std::strlen(text)));
}

CommandTree* TextBindingTable::Find(const char* name) const
{
    const LinkedList<TextBinding>* bucket = m_buckets[LetterBucket(name)];
    if (bucket == nullptr) return nullptr;
    for (Container<TextBinding>* node = bucket->First(); node != nullptr; node = node->next) {
        if (std::strcmp(node->item.name, name) == 0) return &node->item.script;
    }
    return nullptr;
}
