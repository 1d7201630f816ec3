// The typed look-ups of the components the world reaches through interfaces. Each slot only
// ever holds a component derived from its interface (ComponentType is final there).

#include "script/EngineServices.h"
#include "script/InputComponent.h"
#include "world/CameraComponent.h"
#include "world/InterfaceComponent.h"

CameraComponent* CameraComponent::Get() { return static_cast<CameraComponent*>(EngineServices::GetComponent(CAMERA)); }

InputComponent* InputComponent::Get() { return static_cast<InputComponent*>(EngineServices::GetComponent(INPUT)); }

InterfaceComponent* InterfaceComponent::Get()
{
    return static_cast<InterfaceComponent*>(EngineServices::GetComponent(INTERFACE));
}
