#pragma once

#include "core/TextBuffer.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// The bucket of a resource name, 0 to 25: the sum of its characters taken as signed bytes,
// each above 'Z' reduced by 32, made absolute after subtracting 'A', modulo 26. Names that
// differ only in the case of their letters share a bucket.
int ResourceBucket(const char* name);

// Whether two names are equal when ASCII letters are compared without regard to case.
bool SameResourceName(const char* first, const char* second);

// A table of cached resources of one type, keyed by their resource name. Each of its 26
// buckets keeps its entries in insertion order. Entries live until Clear; neither they nor
// their resources move.
template <typename T>
class ResourceCache {
public:
    static constexpr int BUCKET_COUNT = 26;

    struct Entry {
        std::unique_ptr<T> resource;
        // Set when the last attempt to read the resource's file failed; such an entry is
        // read again on its next load rather than handed out.
        bool loadFailed = false;
        // Handed-out resources Renew replaced (a script read again may be the one running):
        // they last until Clear.
        std::vector<std::unique_ptr<T>> replaced;
    };

    explicit ResourceCache(const char* name) { CopyText(m_name, name); }
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    const char* Name() const { return m_name; }

    // The first entry named name (case ignored), or null.
    Entry* Find(const char* name)
    {
        for (const std::unique_ptr<Entry>& entry : m_buckets[static_cast<std::size_t>(ResourceBucket(name))]) {
            if (SameResourceName(entry->resource->resourceName, name)) return entry.get();
        }
        return nullptr;
    }

    // Appends a new resource whose resource name is name, cut to 255 characters.
    Entry& Add(const char* name)
    {
        auto entry = std::make_unique<Entry>();
        entry->resource = std::make_unique<T>();
        CopyText(entry->resource->resourceName, name);
        std::vector<std::unique_ptr<Entry>>& bucket =
            m_buckets[static_cast<std::size_t>(ResourceBucket(entry->resource->resourceName))];
        bucket.push_back(std::move(entry));
        return *bucket.back();
    }

    // Replaces the entry's resource by a new one of the same name. One that was handed out
    // may still be in use and is kept (keepOld); one whose read failed never was.
    static void Renew(Entry& entry, bool keepOld = false)
    {
        auto resource = std::make_unique<T>();
        CopyText(resource->resourceName, entry.resource->resourceName);
        if (keepOld) entry.replaced.push_back(std::move(entry.resource));
        entry.resource = std::move(resource);
    }

    // Calls visit(Entry&) for every entry, buckets in order, each in insertion order.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        for (std::vector<std::unique_ptr<Entry>>& bucket : m_buckets) {
            for (std::unique_ptr<Entry>& entry : bucket) visit(*entry);
        }
    }

    std::size_t Count() const
    {
        std::size_t count = 0;
        for (const std::vector<std::unique_ptr<Entry>>& bucket : m_buckets) count += bucket.size();
        return count;
    }

    // Destroys every resource.
    void Clear()
    {
        for (std::vector<std::unique_ptr<Entry>>& bucket : m_buckets) bucket.clear();
    }

private:
    char m_name[32] = {};
    std::array<std::vector<std::unique_ptr<Entry>>, BUCKET_COUNT> m_buckets;
};
