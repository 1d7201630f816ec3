/*
 * Serves as the base of scriptable objects. It holds the named properties that assignments write,
 * the list of safe references that Cleanup clears, and the commands every object understands.
 * ExecuteCommandTree resolves a command's values, then dispatches through the virtual
 * executeCommandTree, which subclasses override and fall back to. Here the dispatch goes by value
 * count to the helpers below. All objects share one counter that caps how deeply scripts run
 * scripts.
 */
#include "script/BaseClass.h"

#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "script/CommandTree.h"
#include "script/EngineComponent.h"
#include "script/EngineServices.h"
#include "script/InputComponent.h"
#include "script/InputIdentifier.h"
#include "script/ResourceManager.h"

namespace {

// One pool, created on first use, supplies the list nodes for every object's referrers.
ContainerPool<BaseClassPtr*>& ReferrerPool()
{
    static ContainerPool<BaseClassPtr*> pool("Ref");
    return pool;
}

// How deep object scripts run scripts (kMaxScriptDepth). Library-wide, since the chain may
// pass several objects.
constinit int g_scriptDepth = 0;

} // namespace

BaseClass::BaseClass() : m_referrers(&ReferrerPool()) {}

// Destruction clears the referring safe pointers, just as Cleanup does.
BaseClass::~BaseClass() { BaseClass::Cleanup(); }

void BaseClass::Update(float /*seconds*/) {}
void BaseClass::Draw(Renderer* /*renderer*/) {}
void BaseClass::ProcessInput(InputData* /*input*/) {}
int BaseClass::BindInput(unsigned long /*key*/, const char* /*text*/) { return 0; }

void BaseClass::Cleanup()
{
    Container<BaseClassPtr*>* node = m_referrers.First();
    while (node != nullptr) {
        // next is saved before ClearPtr, so the walk continues even if clearing detaches this
        // node.
        Container<BaseClassPtr*>* next = node->next;
        node->item->ClearPtr();
        node = next;
    }
}

ERROR_CODE BaseClass::addProperty(const char* name, void* data, PROPERTY_TYPE type, unsigned long size)
{
    return m_properties.Add(name, data, type, size);
}

ERROR_CODE BaseClass::ExecuteCommandTree(CommandTree* command)
{
    // Values are resolved once here, so every override of executeCommandTree sees resolved values.
    command->ResolveValues();
    return executeCommandTree(command);
}

void BaseClass::ExecuteCommandTrees(LinkedList<CommandTree>* commands)
{
    for (Container<CommandTree>* node = commands->First(); node != nullptr; node = node->next)
        ExecuteCommandTree(&node->item);
}

ERROR_CODE BaseClass::executeCommandTree(CommandTree* command)
{
    // An assignment sets a registered property by name.
    if (command->IsAssignment()) return m_properties.Assign(*command);

    bool handled = false;
    ERROR_CODE result = ERROR_NONE;
    switch (command->ValueCount()) {
    case 0:
        // Returned directly because executeWithoutValues reports its own unknown-command error.
        return executeWithoutValues(command);
    case 1:
        result = executeWithOneValue(command, handled);
        break;
    case 2:
        result = executeWithTwoValues(command, handled);
        break;
    default:
        break;
    }
    // Three or more values, or a name no helper matched, end in a syntax error naming the class
    // and the command.
    if (handled) return result;
    return BaseError(ERROR_SYNTAX, "%s: '%s'", ClassName(), command->Name());
}

ERROR_CODE BaseClass::executeWithoutValues(CommandTree* command)
{
    if (Is(command, "PopContentDirectory")) {
        ContentDirectoryStack::Pop();
    } else if (Is(command, "UseCurrentDirectory")) {
        ContentDirectoryStack::Push(ContentDirectoryStack::ScriptDirectory());
    } else if (Is(command, "This")) {
        // Runs the command's block on this same object.
        ExecuteCommandTrees(command->Children());
    } else if (Is(command, "TakeInputControl")) {
        if (InputComponent* input = InputComponent::Get()) input->SetReceiver(this);
    } else {
        return BaseError(ERROR_SYNTAX, "%s: '%s'", ClassName(), command->Name());
    }
    return ERROR_NONE;
}

ERROR_CODE BaseClass::runScriptOnThis(const char* file)
{
    // Nesting stops at kMaxScriptDepth levels counted across all objects, so scripts that run each
    // other cannot recurse without end.
    if (g_scriptDepth >= kMaxScriptDepth)
        return BaseError(ERROR_FAILED, "'%s' nested too deeply (scripts running scripts)", file);
    CommandTree* script = nullptr;
    const ERROR_CODE loaded = ResourceManager::LoadScript(file, &script);
    if (loaded != ERROR_NONE) return loaded;
    // The counter rises only around execution, so a load failure leaves it unchanged.
    ++g_scriptDepth;
    const ERROR_CODE result = ExecuteCommandTree(script);
    --g_scriptDepth;
    return result;
}

ERROR_CODE BaseClass::executeWithOneValue(CommandTree* command, bool& handled)
{
    const VALUE& value = *command->Value(0);
    const bool isString = value.kind == VALUE_STRING;
    // handled starts true and is cleared at the end, so RunScript or a directory command given a
    // non-string value falls through to the syntax error.
    handled = true;
    if (Is(command, "RunScript") && isString) return runScriptOnThis(value.text);
    if (Is(command, "GetComponent")) {
        EngineComponentType type;
        EngineComponent* component = nullptr;
        if (value.kind == VALUE_IDENTIFIER && ParseComponentType(value.text, type))
            component = EngineServices::GetComponent(type);
        // Reached for a value that is not an identifier, an unknown component word, or a component
        // that is not present.
        if (component == nullptr) return BaseError(ERROR_INVALID_ARGUMENT, "GetComponent '%s'", value.text);
        EngineServices::Instance()->ExecuteOnComponent(component, command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "SetContentDirectory") && isString) {
        ContentDirectoryStack::Push(value.text);
        return ERROR_NONE;
    }
    if (Is(command, "AppendContentDirectory") && isString) {
        ContentDirectoryStack::Append(value.text);
        return ERROR_NONE;
    }
    if (Is(command, "MakeResourceDirty") && isString) {
        ResourceManager::MakeResourceDirty(value.text);
        return ERROR_NONE;
    }
    handled = false;
    return ERROR_NONE;
}

ERROR_CODE BaseClass::executeWithTwoValues(CommandTree* command, bool& handled)
{
    const VALUE& first = *command->Value(0);
    const VALUE& second = *command->Value(1);
    handled = true;
    if (Is(command, "BindInput") && first.kind == VALUE_IDENTIFIER && second.kind == VALUE_STRING) {
        // The key identifier is parsed to a number; BindInput's result is ignored, and the base
        // version binds nothing.
        BindInput(static_cast<unsigned long>(ParseInputIdentifier(first.text)), second.text);
        return ERROR_NONE;
    }
    // ARG n sets engine variable n to the second value, whatever its kind. Without an engine the
    // command is still accepted.
    if (Is(command, "ARG") && first.kind == VALUE_INT) {
        if (EngineServices* engine = EngineServices::Instance()) engine->SetVariable(first.intValue, second);
        return ERROR_NONE;
    }
    handled = false;
    return ERROR_NONE;
}
