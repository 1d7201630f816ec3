#pragma once

#include "core/Matrix44.h"
#include <vek/Vector3.h>
#include "script/EngineComponent.h"

class CameraEffect;
class CommandTree;
class Object;
struct FRUSTUM;

// What the world and its objects need of the CAMERA component. Whatever sits in the CAMERA
// slot derives from this class, so code that finds a component there may static_cast it.
class CameraComponent : public EngineComponent {
public:
    EngineComponentType ComponentType() const final { return CAMERA; }

    // The frustum built for the current frame; plane 0 is the near plane.
    virtual const FRUSTUM& GetFrustum() const = 0;
    // The eye placement of the current frame, camera effects included: the view actually
    // shown. Its rows are the eye's right, up and forward axes and its position.
    virtual MATRIX44 GetEye() const { return MATRIX44_IDENTITY; }
    // The eye position of the current frame (the translation of the eye).
    virtual VECTOR3 GetPosition() const { return GetEye().TransformPoint(VECTOR3_ZERO); }
    // The object the camera follows, or null.
    virtual Object* GetHost() const = 0;
    // Drops the camera's effects, clears CAMERA_HOST on the previous host and sets it on host.
    virtual void SetHost(Object* host) = 0;
    // A new effect owned by the camera, or null when none can be made.
    virtual CameraEffect* AddCameraEffect() = 0;
    // Executes commands (a script's child block) on an effect this camera made.
    virtual void ConfigureEffect(CameraEffect* effect, LinkedList<CommandTree>* commands) = 0;

    // The camera component in its slot, or null.
    static CameraComponent* Get();
};
