#pragma once

#include "core/ContainerPool.h"

// A doubly linked list whose nodes come from, and go back to, a ContainerPool. The list
// gets its pool at construction or through SetPool before its first Append.
template <typename T>
class LinkedList {
public:
    explicit LinkedList(ContainerPool<T>* pool = nullptr) : m_pool(pool) {}
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { Clear(); }

    void SetPool(ContainerPool<T>* pool) { m_pool = pool; }
    ContainerPool<T>* Pool() const { return m_pool; }

    // Links a node from the pool at the end and returns it.
    Container<T>* Append()
    {
        Container<T>* node = m_pool->Allocate();
        node->previous = m_last;
        if (m_last != nullptr) m_last->next = node;
        else m_first = node;
        m_last = node;
        ++m_count;
        return node;
    }

    // Links a node from the pool at the front and returns it.
    Container<T>* Prepend()
    {
        Container<T>* node = m_pool->Allocate();
        linkFirst(node);
        ++m_count;
        return node;
    }

    // Relinks a node of this list at the front or the back; the node itself stays the same.
    void MoveToFront(Container<T>* node)
    {
        if (node == m_first) return;
        unlink(node);
        linkFirst(node);
    }
    void MoveToBack(Container<T>* node)
    {
        if (node == m_last) return;
        unlink(node);
        node->previous = m_last;
        if (m_last != nullptr) m_last->next = node;
        else m_first = node;
        m_last = node;
    }

    Container<T>* First() const { return m_first; }
    Container<T>* Last() const { return m_last; }
    static Container<T>* Next(const Container<T>* node) { return node != nullptr ? node->next : nullptr; }
    unsigned Count() const { return m_count; }

    void Remove(Container<T>* node)
    {
        unlink(node);
        --m_count;
        m_pool->Release(node);
    }

    // Hands the whole chain back to the pool in one step.
    void Clear()
    {
        if (m_first == nullptr) return;
        m_pool->ReleaseChain(m_first, m_last);
        m_first = nullptr;
        m_last = nullptr;
        m_count = 0;
    }

private:
    void unlink(Container<T>* node)
    {
        if (node->previous != nullptr) node->previous->next = node->next;
        else m_first = node->next;
        if (node->next != nullptr) node->next->previous = node->previous;
        else m_last = node->previous;
        node->next = nullptr;
        node->previous = nullptr;
    }
    void linkFirst(Container<T>* node)
    {
        node->previous = nullptr;
        node->next = m_first;
        if (m_first != nullptr) m_first->previous = node;
        else m_last = node;
        m_first = node;
    }

    ContainerPool<T>* m_pool;
    Container<T>* m_first = nullptr;
    Container<T>* m_last = nullptr;
    unsigned m_count = 0;
};
