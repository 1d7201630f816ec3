#pragma once

#include "core/Container.h"

#include <cstddef>

// Writes "CTR<name>" into out, cut to fit.
void FormatPoolName(char* out, std::size_t capacity, const char* name);

// A recycling pool of list nodes. Returned nodes wait on a free list and are handed out
// again, most recently returned first, before any new node is allocated. Items are not
// reinitialised on reuse: whoever takes a node resets what it needs.
template <typename T>
class ContainerPool {
public:
    explicit ContainerPool(const char* name = nullptr)
    {
        if (name != nullptr) FormatPoolName(m_name, sizeof m_name, name);
    }
    ContainerPool(const ContainerPool&) = delete;
    ContainerPool& operator=(const ContainerPool&) = delete;

    // Deletes the nodes on the free list; nodes still linked into lists are not the pool's.
    virtual ~ContainerPool()
    {
        Container<T>* node = m_freeFirst;
        while (node != nullptr) {
            Container<T>* next = node->next;
            Delete(node);
            node = next;
        }
    }

    virtual Container<T>* Allocate()
    {
        Container<T>* node = m_freeLast;
        if (node != nullptr) {
            m_freeLast = node->previous;
            if (m_freeLast != nullptr) m_freeLast->next = nullptr;
            else m_freeFirst = nullptr;
        } else {
            node = new Container<T>();
        }
        node->next = nullptr;
        node->previous = nullptr;
        ++m_handedOut;
        return node;
    }

    virtual void Delete(Container<T>* node) { delete node; }

    virtual void OnRelease(Container<T>* /*node*/) {}

    // Takes back the chain first..last (linked through next), calling OnRelease for each node.
    void ReleaseChain(Container<T>* first, Container<T>* last)
    {
        if (first == nullptr) return;
        for (Container<T>* node = first;; node = node->next) {
            OnRelease(node);
            --m_handedOut;
            if (node == last) break;
        }
        first->previous = m_freeLast;
        last->next = nullptr;
        if (m_freeLast != nullptr) m_freeLast->next = first;
        else m_freeFirst = first;
        m_freeLast = last;
    }

    void Release(Container<T>* node) { ReleaseChain(node, node); }

    const char* Name() const { return m_name; }
    unsigned HandedOut() const { return m_handedOut; }

private:
    Container<T>* m_freeFirst = nullptr;
    Container<T>* m_freeLast = nullptr;
    unsigned m_handedOut = 0;
    char m_name[32] = {};
};
