/*
 * Holds one parsed command and its pooled storage. Parse tokenizes the text and hands the tree to
 * CommandTreeParser, which builds it through SetName, AppendValue and AppendChild. ResolveValues
 * replaces host-variable and file-prompt placeholders in place before dispatch. Value and child
 * nodes come from two function-local static pools, and the child pool clears each node it takes
 * back, so releasing one child releases its whole subtree.
 */
#include "script/CommandTree.h"

#include "core/PathUtils.h"
#include "core/TextBuffer.h"
#include "script/CommandTreeParser.h"
#include "script/HostVariables.h"
#include "script/Tokenizer.h"

#include <cstring>

namespace {

// Clears every tree handed back, so a subtree returns all its nodes however it leaves its
// list (a parent's Clear or a single Remove).
class ChildNodePool : public ContainerPool<CommandTree> {
public:
    explicit ChildNodePool(const char* name) : ContainerPool<CommandTree>(name) {}
    // Clearing recurses, because the child's own lists give their nodes back to these same pools.
    void OnRelease(Container<CommandTree>* node) override { node->item.Clear(); }
};

} // namespace

ContainerPool<VALUE>& CommandTree::ValuePool()
{
    static ContainerPool<VALUE> pool("CommandTree::values");
    return pool;
}

ContainerPool<CommandTree>& CommandTree::ChildPool()
{
    static ChildNodePool pool("CommandTree::children");
    return pool;
}

// Touching the pools here makes them outlive every tree, static ones included.
CommandTree::CommandTree()
{
    m_values.SetPool(&ValuePool());
    m_children.SetPool(&ChildPool());
}

CommandTree::~CommandTree() { Clear(); }

ERROR_CODE CommandTree::Parse(const char* text, int length)
{
    // Starting from an empty tree means a reused tree keeps none of its earlier values or
    // children.
    Clear();
    Tokenizer tokenizer;
    tokenizer.Tokenize(text, length);
    return CommandTreeParser(tokenizer).ParseCommand(*this);
}

void CommandTree::Clear()
{
    m_children.Clear();
    m_values.Clear();
    m_name[0] = '\0';
    m_isAssignment = 0;
}

void CommandTree::ResolveValues()
{
    for (Container<VALUE>* node = m_values.First(); node != nullptr; node = node->next) {
        VALUE& value = node->item;
        if (value.argIndex >= 0 && value.argIndex < HOST_VARIABLE_COUNT) {
            const VALUE* variable = LookUpHostVariable(value.argIndex);
            // With no lookup installed or no such variable, the placeholder stays as written.
            if (variable == nullptr) continue;
            VALUE copy = *variable;
            // Keeping argIndex means the value still comes from ARG(n), so a later ResolveValues
            // looks the variable up again.
            copy.argIndex = value.argIndex;
            value = copy;
        } else if (value.argIndex == VALUE_ARG_FILENAME_PROMPT) {
            CopyText(value.text, PromptForFilename());
        }
    }
}

VALUE* CommandTree::Value(int index) const
{
    if (index < 0) return nullptr;
    Container<VALUE>* node = m_values.First();
    // Each step follows one link; index 2 takes two steps, and a shorter list runs off to null.
    for (; node != nullptr && index > 0; --index) node = node->next;
    return node != nullptr ? &node->item : nullptr;
}

void CommandTree::SetName(const char* name) { CopyText(m_name, name); }

VALUE* CommandTree::AppendValue()
{
    VALUE& value = m_values.Append()->item;
    // A pooled node may still hold an earlier value, so each one is cleared.
    value.Clear();
    return &value;
}

CommandTree* CommandTree::AppendChild()
{
    CommandTree& child = m_children.Append()->item;
    child.Clear();
    // Clear keeps the resource header, so a recycled child's name and dirty flag are reset here.
    child.resourceName[0] = '\0';
    child.dirty = 0;
    return &child;
}

bool Is(const CommandTree* command, const char* keyword) { return std::strcmp(command->Name(), keyword) == 0; }
