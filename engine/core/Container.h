#pragma once

// A list node: one item followed by its links. Nodes live in a ContainerPool and are
// linked into a LinkedList; neither owns the item's resources beyond the node itself.
template <typename T>
struct Container {
    T item{};
    Container* next = nullptr;
    Container* previous = nullptr;
};
