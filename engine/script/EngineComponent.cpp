/*
 * Empty defaults, so a component overrides only the notifications it needs.
 */
#include "script/EngineComponent.h"

void EngineComponent::ComponentNotification(EngineComponent* /*component*/, int /*added*/) {}
void EngineComponent::Activate(int /*active*/) {}
void EngineComponent::WindowResized(int /*width*/, int /*height*/) {}
void EngineComponent::Release() {}
