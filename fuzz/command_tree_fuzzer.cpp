// Parses arbitrary bytes into a command tree, resolves every command's values, clears the
// tree and checks that every pooled node went back.
#include "core/FilePrompt.h"
#include "core/TextBuffer.h"
#include "script/CommandTree.h"
#include "script/HostVariables.h"
#include "script/Tokenizer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Any failed check aborts the process, which the fuzzing engine reports as a crash.
void Require(bool condition)
{
    if (!condition) std::abort();
}

// Host-variable lookup installed once at start-up. Indices outside the table give null. Even
// indices hold a path string and odd ones their own index as a float, rewritten on every call, so
// resolving the same tree always sees the same values.
VALUE* LookUpVariable(int index)
{
    static VALUE variables[HOST_VARIABLE_COUNT];
    if (index < 0 || index >= HOST_VARIABLE_COUNT) return nullptr;
    if (index % 2 == 0) variables[index].SetString("content/heightmap.bmp");
    else variables[index].SetFloat(static_cast<float>(index));
    return &variables[index];
}

// Never starts a real chooser; every other prompt is cancelled.
int AnswerPrompt(const char*, const char*, const char*, const char*, char* out, int outSize)
{
    static int prompts = 0;
    // Counts calls across the whole run: every second prompt returns 0 as a cancel, and the others
    // copy a fixed path into out.
    if (++prompts % 2 == 0) return 0;
    CopyText(out, static_cast<std::size_t>(outSize), "picked/file.vek");
    return 1;
}

// Adds one to commands for this node and for each descendant. For each node it resolves the
// values, checks that the name ends within 128 bytes and that walking the value list gives
// ValueCount.
void Visit(CommandTree& tree, int& commands)
{
    ++commands;
    Require(std::memchr(tree.Name(), '\0', 128) != nullptr);
    tree.ResolveValues();
    int values = 0;
    for (const Container<VALUE>* node = tree.FirstValue(); node != nullptr; node = CommandTree::NextValue(node))
        ++values;
    Require(values == tree.ValueCount());
    for (Container<CommandTree>* node = tree.FirstChild(); node != nullptr; node = CommandTree::NextChild(node))
        Visit(node->item, commands);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetHostVariableLookup(&LookUpVariable);
    SetFilePrompt(&AnswerPrompt);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Parse takes an int length, so inputs longer than INT_MAX are skipped rather than truncated.
    if (size > static_cast<std::size_t>(INT_MAX)) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    ContainerPool<VALUE>& valuePool = CommandTree::ValuePool();
    ContainerPool<CommandTree>& childPool = CommandTree::ChildPool();
    // Pool counts taken before parsing must match again after Clear and after the tree's
    // destruction. Any node that parsing or resolution keeps makes the checks fail.
    const unsigned valuesBefore = valuePool.HandedOut();
    const unsigned childrenBefore = childPool.HandedOut();
    const unsigned tokensBefore = Tokenizer::Pool().HandedOut();
    {
        CommandTree tree;
        const ERROR_CODE result = tree.Parse(text, length);
        // Arbitrary text may only parse or give a syntax error; any other code aborts.
        Require(result == ERROR_NONE || result == ERROR_SYNTAX);
        int commands = 0;
        Visit(tree, commands);
        tree.Clear();
        Require(valuePool.HandedOut() == valuesBefore && childPool.HandedOut() == childrenBefore);
        Require(tree.ValueCount() == 0 && tree.ChildCount() == 0 && tree.Name()[0] == '\0');

        // Parsing again, the tree going out of scope must return the nodes too.
        Require(tree.Parse(text, length) == result);
    }
    Require(valuePool.HandedOut() == valuesBefore && childPool.HandedOut() == childrenBefore);
    // The tokenizer's pool must also be back where it started after both parses.
    Require(Tokenizer::Pool().HandedOut() == tokensBefore);
    return 0;
}
