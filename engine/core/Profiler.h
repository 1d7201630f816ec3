#pragma once

#include <cstdint>

// How much is measured: a scope of level L is measured when L <= the profile level, so
// level-0 scopes always are.
enum PROFILE_LEVEL : int {
    PROFILE_NEVER = 0,
    PROFILE_LOW = 1,
    PROFILE_MEDIUM = 2,
    PROFILE_HIGH = 3,
};

// A hierarchical wall-clock profiler. Every distinct path of nested scope names becomes a
// node of one library-wide tree that accumulates total time, the most entries during one
// run of its parent and the largest share of one run of its parent. When the outermost
// scope closes, the tree is written to the log at LOG_LOW and emptied.
class Profiler {
public:
    static void SetLevel(int level) { s_level = level; }
    static int Level() { return s_level; }

private:
    static inline constinit int s_level = PROFILE_NEVER;
};

struct ProfileNode;

// Measures the block it lives in. A scope opened while no other is open is the outermost
// one: it binds to the root of the tree and writes the report when it closes. A scope whose
// name is found at or below the current node binds to that node, so a recursive scope
// folds into the node of its first entry.
class ProfileScope {
public:
    ProfileScope(int level, const char* name) : m_disabled(level > Profiler::Level())
    {
        if (!m_disabled) open(name);
    }
    ~ProfileScope()
    {
        if (!m_disabled) close();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    void open(const char* name);
    void close();

    std::uint32_t m_start = 0;
    ProfileNode* m_node = nullptr;
    bool m_disabled;
};
