#pragma once

#include <vek/ErrorCode.h>
#include <vek/Export.h>
#include "core/LinkedList.h"
#include "script/BaseClassPtr.h"
#include "script/PropertyTable.h"

class CommandTree;
class Renderer;
struct InputData;

// The root of every class that scripts can talk to: a property table that name = value lines
// set, command dispatch through the virtual executeCommandTree (derived classes handle their
// own keywords and pass the rest down), and the bookkeeping behind safe references. Exported,
// so that hosts can derive their own state machines.
class VEK_API BaseClass {
public:
    BaseClass();
    virtual ~BaseClass();
    BaseClass(const BaseClass&) = delete;
    BaseClass& operator=(const BaseClass&) = delete;

    virtual const char* ClassName() const = 0;
    virtual void Update(float seconds);
    virtual void Draw(Renderer* renderer);
    virtual void ProcessInput(InputData* input);
    virtual int BindInput(unsigned long key, const char* text);
    // Clears every safe reference that points at this object.
    virtual void Cleanup();

    // Resolves the command's values (host variables, file prompts), then dispatches it.
    ERROR_CODE ExecuteCommandTree(CommandTree* command);
    // Runs each command in order; a failing command does not stop the others.
    void ExecuteCommandTrees(LinkedList<CommandTree>* commands);

protected:
    virtual ERROR_CODE executeCommandTree(CommandTree* command);
    ERROR_CODE addProperty(const char* name, void* data, PROPERTY_TYPE type, unsigned long size);
    // Empties the property table; reused objects register their properties again.
    void clearProperties() { m_properties.Clear(); }

private:
    friend class BaseClassPtr;
    ERROR_CODE executeWithoutValues(CommandTree* command);
    ERROR_CODE executeWithOneValue(CommandTree* command, bool& handled);
    ERROR_CODE executeWithTwoValues(CommandTree* command, bool& handled);
    ERROR_CODE runScriptOnThis(const char* file);

    PropertyTable m_properties;
    LinkedList<BaseClassPtr*> m_referrers;
};
