#pragma once

#include <vek/ErrorCode.h>
#include "core/LinkedList.h"
#include "script/ResourceHeader.h"
#include <vek/Value.h>

// One parsed command: a name, its values in source order and a block of child commands.
// A script file is one root CommandTree. Value and child nodes come from the library-wide
// pools "CommandTree::values" and "CommandTree::children" and go back there on Clear.
class CommandTree : public ResourceHeader {
public:
    CommandTree();
    ~CommandTree();
    CommandTree(const CommandTree&) = delete;
    CommandTree& operator=(const CommandTree&) = delete;

    // Parses the first command of text into this (empty) tree; tokens after it are ignored.
    // ERROR_NONE, or ERROR_SYNTAX at the first error, with the partial tree left in place.
    ERROR_CODE Parse(const char* text, int length);

    // Returns every child and value node to its pool and empties the name and the assignment
    // flag. The resource header (name and dirty flag) belongs to the cache and is kept.
    void Clear();

    // Fills the values that stand for host variables (ARG(n)) or a file prompt, in place.
    // Only this command's own values; children are resolved when they are dispatched.
    void ResolveValues();

    const char* Name() const { return m_name; }
    bool IsAssignment() const { return m_isAssignment != 0; }

    int ValueCount() const { return static_cast<int>(m_values.Count()); }
    VALUE* Value(int index) const;  // null when out of range
    Container<VALUE>* FirstValue() const { return m_values.First(); }
    static Container<VALUE>* NextValue(const Container<VALUE>* node) { return LinkedList<VALUE>::Next(node); }

    int ChildCount() const { return static_cast<int>(m_children.Count()); }
    Container<CommandTree>* FirstChild() const { return m_children.First(); }
    static Container<CommandTree>* NextChild(const Container<CommandTree>* node)
    {
        return LinkedList<CommandTree>::Next(node);
    }
    LinkedList<CommandTree>* Children() { return &m_children; }

    // Building blocks for the parser.
    void SetName(const char* name);
    void SetAssignment(bool isAssignment) { m_isAssignment = isAssignment ? 1 : 0; }
    VALUE* AppendValue();          // a fresh plain value (argIndex VALUE_ARG_NONE)
    CommandTree* AppendChild();    // a fresh, empty child

    // The library-wide node pools "CommandTree::values" and "CommandTree::children". A child
    // node handed back to its pool is cleared on the way, with everything below it.
    static ContainerPool<VALUE>& ValuePool();
    static ContainerPool<CommandTree>& ChildPool();

private:
    char m_name[128] = {};
    LinkedList<VALUE> m_values;
    LinkedList<CommandTree> m_children;
    int m_isAssignment = 0;
};

// How deep scripts may run scripts (RunScript, text bindings, delayed and object scripts)
// before the next one is refused: deeper chains would run out of stack. The engine's handler
// and the object handlers each count their own chain against it.
constexpr int kMaxScriptDepth = 200;

// Whether the command's name is keyword, compared exactly: how handlers match keywords.
bool Is(const CommandTree* command, const char* keyword);
