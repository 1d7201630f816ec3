/*
 * Runs a block's commands on the target one by one, stopping once the target's Cleanup clears the
 * safe reference held here.
 */
#include "render/WidgetBlock.h"

#include "script/BaseClass.h"
#include "script/CommandTree.h"

void RunWidgetBlock(BaseClass* target, LinkedList<CommandTree>* commands)
{
    BaseClassPtr alive;
    alive.SetPtr(target);
    for (Container<CommandTree>* node = commands->First(); node != nullptr && alive.Ptr() != nullptr;
         node = node->next)
        target->ExecuteCommandTree(&node->item);
}
