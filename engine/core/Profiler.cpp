/*
 * Keeps one tree of ProfileNode values, whose children come from a shared pool, and tracks the
 * open node in g_current. ProfileScope::open finds or appends the node for a name and makes it
 * current. close adds the elapsed milliseconds, folds the children's call counts and shares into
 * their maxima and makes the parent current again, so scopes must close in the reverse order of
 * opening. Closing the root writes the report and hands every child back to the pool.
 */
#include "core/Profiler.h"

#include "core/LinkedList.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "core/TickCounter.h"

#include <cstring>

using Vek::Log;

namespace {

// Declared ahead because ProfileNode's children member is initialised from it.
ContainerPool<ProfileNode>& ChildPool();

} // namespace

struct ProfileNode {
    char name[32] = {};
    std::uint32_t total = 0;     // milliseconds
    std::uint32_t calls = 0;     // entries since the parent's current run began
    std::uint32_t maxCalls = 0;  // most entries during one run of the parent
    std::uint32_t runTime = 0;   // milliseconds of the current run, for the children's shares
    std::uint32_t shareTime = 0; // milliseconds since the parent's current run began
    float maxShare = 0.0f;       // largest part of one run of the parent, 0 to 1
    std::uint32_t created = TickCount();
    LinkedList<ProfileNode> children{&ChildPool()};
    ProfileNode* parent = nullptr;

    ProfileNode() = default;
    ProfileNode(const ProfileNode&) = delete;
    ProfileNode& operator=(const ProfileNode&) = delete;
    ~ProfileNode() { ClearChildren(); }

    // Hands the whole subtree back to the pool.
    void ClearChildren()
    {
        // Each child's subtree is cleared before the list itself, so every container of the tree
        // goes back to the pool.
        for (Container<ProfileNode>* child = children.First(); child != nullptr; child = child->next)
            child->item.ClearChildren();
        children.Clear();
    }
};

namespace {

ContainerPool<ProfileNode>& ChildPool()
{
    static ContainerPool<ProfileNode> pool("Profiler children");
    return pool;
}

// Created on first use, which the engine makes when it opens its outermost scope.
ProfileNode& Root()
{
    // Function-local statics are destroyed in reverse order of construction, so the pool outlives
    // the root's destructor, which hands children back to it.
    ChildPool();  // the pool is created first so that it outlives the root
    static ProfileNode root;
    return root;
}

// Null while no scope is open; the next open then treats its scope as the outermost.
constinit ProfileNode* g_current = nullptr;

ProfileNode* FindNode(ProfileNode& node, const char* name)
{
    if (std::strcmp(node.name, name) == 0) return &node;
    for (Container<ProfileNode>* child = node.children.First(); child != nullptr; child = child->next) {
        if (ProfileNode* found = FindNode(child->item, name)) return found;
    }
    return nullptr;
}

ProfileNode* AppendChild(ProfileNode& parent, const char* name)
{
    ProfileNode& child = parent.children.Append()->item;
    CopyText(child.name, name);
    child.total = 0;
    child.calls = 0;
    child.maxCalls = 0;
    child.runTime = 0;
    child.shareTime = 0;
    child.maxShare = 0.0f;
    child.created = TickCount();
    child.parent = &parent;
    return &child;
}

void UpdateMaxCalls(ProfileNode& node)
{
    for (Container<ProfileNode>* child = node.children.First(); child != nullptr; child = child->next) {
        // Run at the end of each run of node, so maxCalls keeps the most entries that any single
        // run saw.
        if (child->item.calls > child->item.maxCalls) child->item.maxCalls = child->item.calls;
        child->item.calls = 0;
    }
}

void UpdateShares(ProfileNode& node, std::uint32_t runTime)
{
    for (Container<ProfileNode>* child = node.children.First(); child != nullptr; child = child->next) {
        ProfileNode& item = child->item;
        if (runTime != 0) {
            // Descendants at every depth are measured against this node's run: a 40 ms run in
            // which a grandchild spent 10 ms gives it 0.25. A zero run leaves the maxima as they
            // are.
            const float share = static_cast<float>(item.shareTime) / static_cast<float>(runTime);
            if (share > item.maxShare) item.maxShare = share;
        }
        item.shareTime = 0;
        UpdateShares(item, runTime);
    }
}

double Percent(std::uint32_t part, std::uint32_t whole)
{
    // Example: part 50 of whole 200 gives 25.0; a zero whole gives 0 instead of dividing.
    return whole != 0 ? static_cast<double>(part) / static_cast<double>(whole) * 100.0 : 0.0;
}

void WriteNodes(const ProfileNode& node, int depth, std::uint32_t parentTime)
{
    for (const Container<ProfileNode>* child = node.children.First(); child != nullptr; child = child->next) {
        const ProfileNode& item = child->item;
        for (int tab = 0; tab < depth; ++tab) Log::Message(Vek::LOG_LOW, "\t");
        // A node whose maxCalls is still 0 gets only its indentation and the line break.
        if (item.maxCalls != 0) {
            Log::Message(Vek::LOG_LOW, "%.2f%% %s (max: %.2f%%, max calls: %d) ", Percent(item.total, parentTime),
                         item.name, static_cast<double>(item.maxShare) * 100.0, static_cast<int>(item.maxCalls));
        }
        Log::Message(Vek::LOG_LOW, "\n");
        WriteNodes(item, depth + 1, item.total);
    }
}

void WriteReport(const ProfileNode& root)
{
    Log::Message(Vek::LOG_LOW, "\nPROFILE SESSION:");
    if (root.children.Count() == 0) {
        Log::Message(Vek::LOG_LOW, " nothing to profile\n");
        Log::Message(Vek::LOG_LOW, "\n");
        return;
    }
    Log::Message(Vek::LOG_LOW, "\n");
    // The top level is measured against the milliseconds since the root was created on its first
    // use.
    WriteNodes(root, 0, TickCount() - root.created);
    Log::Message(Vek::LOG_LOW, "\n");
}

} // namespace

void ProfileScope::open(const char* name)
{
    char cutName[sizeof ProfileNode::name];
    CopyText(cutName, name);
    const bool outermost = g_current == nullptr;
    if (outermost) g_current = &Root();
    ProfileNode* node = FindNode(*g_current, cutName);
    if (node == nullptr) node = AppendChild(*g_current, cutName);
    // The outermost scope still finds or appends a child under the root for its name, but binds to
    // and counts on the root, and g_current stays the root.
    if (outermost) node = &Root();
    else g_current = node;
    m_node = node;
    m_start = TickCount();
    ++node->calls;
}

void ProfileScope::close()
{
    ProfileNode& node = *m_node;
    const std::uint32_t elapsed = TickCount() - m_start;
    node.runTime += elapsed;
    node.shareTime += elapsed;
    node.total += elapsed;
    // Both updates measure this run only, which is why runTime is cleared afterwards.
    UpdateMaxCalls(node);
    UpdateShares(node, node.runTime);
    node.runTime = 0;
    // For the root the parent is null, so the next scope opens as outermost again.
    g_current = node.parent;
    if (&node == &Root()) {
        UpdateMaxCalls(node);
        WriteReport(node);
        node.ClearChildren();
    }
}
