#pragma once

#include "core/Container.h"

class BaseClass;

// A reference that becomes null when its target is cleaned up or destroyed. It registers
// itself with the target, so it is never copied as a value: point it with SetPtr.
class BaseClassPtr {
public:
    BaseClassPtr() = default;
    ~BaseClassPtr() { ClearPtr(); }
    BaseClassPtr(const BaseClassPtr&) = delete;
    BaseClassPtr& operator=(const BaseClassPtr&) = delete;

    // Clears the reference, then registers it with target (when not null).
    void SetPtr(BaseClass* target);
    void ClearPtr();

    BaseClass* Ptr() const { return m_target; }
    BaseClass* operator->() const { return m_target; }
    int IsNotNull() const { return m_target != nullptr ? 1 : 0; }

private:
    friend class BaseClass;
    BaseClass* m_target = nullptr;
    Container<BaseClassPtr*>* m_registration = nullptr;
};

// A BaseClassPtr that hands out its target as T (T derives from BaseClass).
template <typename T>
class TypedPtr : public BaseClassPtr {
public:
    void SetPtr(T* target) { BaseClassPtr::SetPtr(target); }
    T* Ptr() const { return static_cast<T*>(BaseClassPtr::Ptr()); }
    T* operator->() const { return Ptr(); }
};

class Object;
using ObjectPtr = TypedPtr<Object>;
