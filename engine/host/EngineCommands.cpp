// The engine's own command handler: the keywords of engine scripts.

#include "assets/BitmapFont.h"
#include "assets/ImageFile.h"
#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/Profiler.h"
#include "core/SystemInfo.h"
#include "host/TextBindingTable.h"
#include "host/VekEngine.h"
#include "render/DisplayDefaults.h"
#include "script/CommandTree.h"
#include "script/EngineComponent.h"
#include "script/ResourceManager.h"
#include "terrain/TerrainObject.h"
#include "world/World.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsKind(const VALUE* value, VALUE_KIND kind) { return value->kind == kind; }

bool IsNumber(const VALUE* value) { return value->kind == VALUE_INT || value->kind == VALUE_FLOAT; }

// A float outside int's range saturates and NaN gives 0: converting those as they are is
// undefined.
int IntegerOf(const VALUE* value)
{
    if (value->kind == VALUE_INT) return value->intValue;
    const float number = value->floatValue;
    if (std::isnan(number)) return 0;
    // 2147483648 is 2^31 and exactly representable as a float, so every value at or above it
    // exceeds int's maximum.
    if (number >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (number < -2147483648.0f) return std::numeric_limits<int>::min();
    // The cast truncates toward zero, so -2.7 gives -2 and 1024.9 gives 1024.
    return static_cast<int>(number);
}

struct NamedLevel {
    const char* name;
    int level;
};

constexpr NamedLevel kLogLevels[] = {
    {"LOG_FORCED", Vek::LOG_FORCED}, {"LOG_LOW", Vek::LOG_LOW}, {"LOG_MEDIUM", Vek::LOG_MEDIUM}, {"LOG_HIGH", Vek::LOG_HIGH}};
constexpr NamedLevel kProfileLevels[] = {
    {"PROFILE_NEVER", 0}, {"PROFILE_LOW", 1}, {"PROFILE_MEDIUM", 2}, {"PROFILE_HIGH", 3}};

template <std::size_t N>
bool FindLevel(const NamedLevel (&levels)[N], const VALUE* value, int& level)
{
    // Only identifiers can name a level; a string such as "LOG_LOW" does not match. Names are
    // compared case-sensitively.
    if (value->kind != VALUE_IDENTIFIER) return false;
    for (const NamedLevel& named : levels) {
        if (std::strcmp(value->text, named.name) == 0) {
            level = named.level;
            return true;
        }
    }
    return false;
}

} // namespace

ERROR_CODE VekEngine::ExecuteCommand(CommandTree* command)
{
    // The depth counter bounds recursion through RunScript, text bindings and nested Engine
    // blocks. Every path past this check goes through the decrement below, so no return may be
    // added between the increment and the decrement.
    if (m_scriptDepth >= kMaxScriptDepth)
        return BaseError(ERROR_FAILED, "'%s' nested too deeply (scripts running scripts)", command->Name());
    ++m_scriptDepth;
    // Values are resolved before any handler inspects their kinds or counts.
    command->ResolveValues();

    ERROR_CODE result = ERROR_NONE;
    bool handled = false;
    if (command->IsAssignment()) {
        result = m_properties.Assign(*command);
        handled = true;
    } else {
        switch (command->ValueCount()) {
        case 0: result = executeWithoutValues(command, handled); break;
        case 1: result = executeWithOneValue(command, handled); break;
        case 2: result = executeWithTwoValues(command, handled); break;
        default: result = executeWithMoreValues(command, handled); break;
        }
    }
    // Any handler that leaves handled false turns the command into a syntax error, replacing
    // whatever result it returned.
    if (!handled) result = BaseError(ERROR_SYNTAX, "'%s'", command->Name());
    --m_scriptDepth;
    return result;
}

ERROR_CODE VekEngine::executeLoadedScript(const char* file)
{
    CommandTree* script = nullptr;
    const ERROR_CODE loaded = ResourceManager::LoadScript(file, &script);
    if (loaded != ERROR_NONE) return loaded;
    // Running the loaded script through ExecuteCommand counts it against the same depth limit.
    return ExecuteCommand(script);
}

ERROR_CODE VekEngine::executeWithoutValues(CommandTree* command, bool& handled)
{
    handled = true;
    if (Is(command, "Engine")) {
        // Each child runs on its own, and a child's result does not stop the loop or change this
        // command's result.
        for (Container<CommandTree>* child = command->FirstChild(); child != nullptr; child = child->next)
            ExecuteCommand(&child->item);
    } else if (Is(command, "PopContentDirectory")) {
        ContentDirectoryStack::Pop();
    } else if (Is(command, "UseCurrentDirectory")) {
        ContentDirectoryStack::Push(ContentDirectoryStack::ScriptDirectory());
    } else if (Is(command, "exit")) {
        Quit(1);
    } else if (Is(command, "DumpSystemInfo")) {
        DumpSystemInfo();
    } else {
        CommandTree* binding = m_textBindings->Find(command->Name());
        // A name that is not a keyword is tried as a text binding. A missing binding, or one that
        // fails, leaves the command unhandled, so ExecuteCommand reports it as a syntax error.
        handled = binding != nullptr && ExecuteCommand(binding) == ERROR_NONE;
    }
    return ERROR_NONE;
}

void VekEngine::executeOnNewComponent(CommandTree* command, const char* typeName, void* param)
{
    EngineComponentType type;
    // Unknown names and WINDOW are skipped here without a message; only the one-value caller
    // reports them first.
    if (!ParseComponentType(typeName, type) || type == WINDOW) return;
    // The children run only when a component was created; a null result from the factory skips
    // them.
    if (EngineComponent* component = CreateComponent(type, param)) ExecuteOnComponent(component, command->Children());
}

ERROR_CODE VekEngine::executeWithOneValue(CommandTree* command, bool& handled)
{
    const VALUE* value = command->Value(0);
    const bool isString = IsKind(value, VALUE_STRING);
    const bool isIdentifier = IsKind(value, VALUE_IDENTIFIER);
    handled = true;
    int level = 0;
    EngineComponentType type;

    // Keywords are tried in order. A keyword whose value has the wrong kind, for example RunScript
    // with an identifier, or GetComponent for a component that does not exist, falls through to
    // the end and becomes a syntax error.
    if (Is(command, "RunScript") && isString) return executeLoadedScript(value->text);
    if (Is(command, "GetComponent") && isIdentifier && ParseComponentType(value->text, type) &&
        m_components[type] != nullptr) {
        ExecuteOnComponent(m_components[type], command->Children());
        return ERROR_NONE;
    }
    if (Is(command, "CreateComponent") && isIdentifier) {
        if (!ParseComponentType(value->text, type) || type == WINDOW) {
            BaseError(ERROR_FAILED, "CreateComponent '%s' not valid", value->text);
            // The error is reported, but the command still counts as handled and returns success.
            return ERROR_NONE;
        }
        executeOnNewComponent(command, value->text, nullptr);
        return ERROR_NONE;
    }
    if (Is(command, "RemoveComponent") && isIdentifier) {
        if (!ParseComponentType(value->text, type)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", value->text);
        RemoveComponent(type);
        return ERROR_NONE;
    }
    if (Is(command, "SetContentDirectory") && isString) {
        ContentDirectoryStack::Push(value->text);
        return ERROR_NONE;
    }
    if (Is(command, "AppendContentDirectory") && isString) {
        ContentDirectoryStack::Append(value->text);
        return ERROR_NONE;
    }
    if (Is(command, "MakeResourceDirty") && isString) {
        ResourceManager::MakeResourceDirty(value->text);
        return ERROR_NONE;
    }
    if (Is(command, "AutoFeatureScaling")) {
        if (!isIdentifier) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "AutoFeatureScaling");
        m_autoFeatureScaling = IsTrue(value->text) ? 1 : 0;
        return ERROR_NONE;
    }
    if (Is(command, "TreatSeriousErrorsAsFatal")) {
        // The text is read whatever the value's kind.
        SetSeriousErrorsAreFatal(IsTrue(value->text));
        return ERROR_NONE;
    }
    if (Is(command, "SetLogFile")) {
        if (!isString) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "SetLogFile");
        Vek::Log::SetLogFile(value->text);
        return ERROR_NONE;
    }
    if (Is(command, "SetLogLevel")) {
        if (!FindLevel(kLogLevels, value, level)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "SetLogLevel");
        Vek::Log::SetLevel(static_cast<Vek::LOG_LEVEL>(level));
        return ERROR_NONE;
    }
    if (Is(command, "SetLogSpecial")) {
        if (isIdentifier && std::strcmp(value->text, "LOG_BASE_ERRORS") == 0) {
            // The base-error bit is added while the other special bits are kept; LOG_NO_SPECIAL
            // below clears every bit.
            Vek::Log::SetSpecialMask(Vek::Log::SpecialMask() | LOG_SPECIAL_BASE_ERRORS);
        } else if (isIdentifier && std::strcmp(value->text, "LOG_NO_SPECIAL") == 0) {
            Vek::Log::SetSpecialMask(0);
        } else {
            return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "SetLogSpecial");
        }
        return ERROR_NONE;
    }
    if (Is(command, "SetProfileLevel")) {
        if (!FindLevel(kProfileLevels, value, level)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "SetProfileLevel");
        Profiler::SetLevel(level);
        return ERROR_NONE;
    }
    handled = false;
    return ERROR_NONE;
}

ERROR_CODE VekEngine::delayScript(const char* file, float seconds)
{
    // The entry is appended first so that the loader can write the script straight into it, and it
    // is removed again on failure, so the list holds only loaded scripts.
    Container<DelayedScript>* entry = m_delayedScripts.Append();
    entry->item.secondsLeft = seconds;
    entry->item.script = nullptr;
    const ERROR_CODE loaded = ResourceManager::LoadScript(file, &entry->item.script);
    if (loaded != ERROR_NONE) m_delayedScripts.Remove(entry);
    return loaded;
}

ERROR_CODE VekEngine::executeWithTwoValues(CommandTree* command, bool& handled)
{
    const VALUE* first = command->Value(0);
    const VALUE* second = command->Value(1);
    handled = true;

    if (Is(command, "ARG") && IsKind(first, VALUE_INT)) {
        // The first value is the variable's index; the second is taken as it is, of any kind.
        SetVariable(first->intValue, *second);
        return ERROR_NONE;
    }
    if (Is(command, "Possess") && IsKind(first, VALUE_IDENTIFIER)) {
        // Without a world there is nothing to possess, and nothing is said.
        if (World* world = World::Get()) world->Possess(first->text, command->Value(1));
        return ERROR_NONE;
    }
    if (Is(command, "CreateComponent") && IsKind(first, VALUE_IDENTIFIER) && IsKind(second, VALUE_IDENTIFIER)) {
        // The second identifier's text becomes the factory parameter, for example a renderer or
        // sound backend name.
        executeOnNewComponent(command, first->text, const_cast<char*>(second->text));
        return ERROR_NONE;
    }
    if (Is(command, "CreateBinding") && IsKind(second, VALUE_STRING)) {
        if (IsKind(first, VALUE_STRING)) m_textBindings->Add(first->text, second->text);
        // An identifier as the first value is accepted but adds no binding. Any other kind falls
        // through and ends as a syntax error.
        if (IsKind(first, VALUE_STRING) || IsKind(first, VALUE_IDENTIFIER)) return ERROR_NONE;
    }
    // The delay must be a float value; an integer such as 5 does not match and the command is
    // unhandled.
    if (Is(command, "DelayScript") && IsKind(first, VALUE_STRING) && IsKind(second, VALUE_FLOAT))
        return delayScript(first->text, second->floatValue);
    if (Is(command, "RendererWindowed")) {
        if (!IsNumber(first) || !IsNumber(second)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "RendererWindowed");
        // Negative numbers become large values through the unsigned cast. The leading 0 here and
        // the 1 in RendererFullscreen tell the two display modes apart.
        DisplayDefaults::Set(0, 0, 0, 0, static_cast<unsigned>(IntegerOf(first)), static_cast<unsigned>(IntegerOf(second)));
        return ERROR_NONE;
    }
    if (Is(command, "SetTextureScaling") && IsKind(first, VALUE_FLOAT) && IsKind(second, VALUE_INT)) {
        ImageFile::SetScaling(first->floatValue, static_cast<unsigned>(second->intValue));
        return ERROR_NONE;
    }
    handled = false;
    return ERROR_NONE;
}

// A negative size wraps to a huge one, which BitmapFont refuses like any size too large.
ERROR_CODE VekEngine::createFont(CommandTree* command)
{
    const VALUE* size = command->Value(1);
    const VALUE* bold = command->Value(2);
    const VALUE* directory = command->Value(3);
    if (!IsNumber(size) || !IsKind(directory, VALUE_STRING))
        return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "CreateFont");
    // The bold value's text is read whatever its kind.
    const unsigned flags = IsTrue(bold->text) ? 1u : 0u;
    BitmapFont font;
    // The caller has already checked that the first value is a string.
    return font.Create(command->Value(0)->text, static_cast<unsigned>(IntegerOf(size)), flags, directory->text);
}

ERROR_CODE VekEngine::executeWithMoreValues(CommandTree* command, bool& handled)
{
    const int count = command->ValueCount();
    const VALUE* first = command->Value(0);
    handled = true;

    if (count == 3 && Is(command, "CreateLightmap")) {
        World* world = World::Get();
        // Without a world, a null environment is passed on.
        return TerrainObject::CreateLightmap(command->Value(0)->text, command->Value(1)->text,
                                             IntegerOf(command->Value(2)),
                                             world != nullptr ? world->GetEnvironment() : nullptr);
    }
    // The count must match exactly, so CreateFont with three or five values is unhandled.
    if (count == 4 && Is(command, "CreateFont") && IsKind(first, VALUE_STRING)) return createFont(command);
    if (count == 5 && Is(command, "RendererFullscreen")) {
        unsigned settings[5];
        for (int i = 0; i < 5; ++i) {
            const VALUE* value = command->Value(i);
            if (!IsNumber(value)) return BaseError(ERROR_INVALID_ARGUMENT, "'%s'", "RendererFullscreen");
            // Every one of the five values must be a number; floats are truncated through
            // IntegerOf.
            settings[i] = static_cast<unsigned>(IntegerOf(value));
        }
        DisplayDefaults::Set(1, settings[0], settings[1], settings[2], settings[3], settings[4]);
        return ERROR_NONE;
    }
    handled = false;
    return ERROR_NONE;
}
