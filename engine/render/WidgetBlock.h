#pragma once

#include "core/LinkedList.h"

class BaseClass;
class CommandTree;

// Runs a script block on a widget (or the interface cursor) command by command, and stops
// once the target has been cleaned up: a command of the block may reset the interface and
// give the widget back to its pool.
void RunWidgetBlock(BaseClass* target, LinkedList<CommandTree>* commands);
