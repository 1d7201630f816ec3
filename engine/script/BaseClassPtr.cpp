/*
 * Points a safe reference at a target by appending itself to the target's referrer list and
 * keeping that list node, so ClearPtr can unlink it directly without searching.
 */
#include "script/BaseClassPtr.h"

#include "script/BaseClass.h"

void BaseClassPtr::SetPtr(BaseClass* target)
{
    // Leaving any earlier target first keeps this pointer listed in at most one target's
    // referrers.
    ClearPtr();
    if (target == nullptr) return;
    m_target = target;
    Container<BaseClassPtr*>* registration = target->m_referrers.Append();
    registration->item = this;
    m_registration = registration;
}

void BaseClassPtr::ClearPtr()
{
    if (m_target != nullptr && m_registration != nullptr) m_target->m_referrers.Remove(m_registration);
    m_target = nullptr;
    m_registration = nullptr;
}
