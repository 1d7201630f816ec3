# Checks that each room of the engine includes only rooms of its own layer or below:
#
#   host        the engine object, its commands, the component factories, the load hooks
#   (the rest)  the subsystems: assets, world, terrain, render, sound, platform, ...
#   script      scripts and values, BaseClass, EngineComponent, EngineServices, input names
#   core        math, lists, log and errors, paths, files, clock
#
# A room not named here is a subsystem. Lists every include that reaches up and fails.
# Usage: cmake -DENGINE_DIR=<engine source folder> -P CheckEngineLayers.cmake

if(NOT ENGINE_DIR OR NOT IS_DIRECTORY "${ENGINE_DIR}")
    message(FATAL_ERROR "ENGINE_DIR must name the engine's source folder")
endif()

set(layer_of_core 0)
set(layer_of_script 1)
set(subsystem_layer 2)
set(layer_of_host 3)

# Includes that reach up today, each for its reason. Nothing else may.
set(known_exceptions
    # The exported state-machine classes hosts derive from, not yet a public header.
    "core/VekAI.h -> world/Entity.h"
    "core/VekAI.h -> world/StateMachine.h"
    # The resource caches make the meshes, textures, materials and sounds they hold.
    "script/ResourceManager.cpp -> assets/AudioResource.h"
    "script/ResourceManager.cpp -> assets/MasterMesh.h"
    "script/ResourceManager.cpp -> assets/MeshFileReader.h"
    "script/ResourceManager.cpp -> assets/Texture.h"
    "script/ResourceManager.cpp -> render/Material.h"
    "script/ResourceManager.cpp -> render/PrimitiveInfo.h")

function(layer_of room out)
    if(DEFINED layer_of_${room})
        set(${out} ${layer_of_${room}} PARENT_SCOPE)
    else()
        set(${out} ${subsystem_layer} PARENT_SCOPE)
    endif()
endfunction()

file(GLOB entries RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/*")
set(rooms)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${ENGINE_DIR}/${entry}")
        list(APPEND rooms ${entry})
    endif()
endforeach()

set(violations)
set(seen_exceptions)
foreach(room IN LISTS rooms)
    layer_of(${room} room_layer)
    file(GLOB sources RELATIVE "${ENGINE_DIR}" "${ENGINE_DIR}/${room}/*.h" "${ENGINE_DIR}/${room}/*.cpp")
    list(SORT sources)
    foreach(source IN LISTS sources)
        file(STRINGS "${ENGINE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
            string(REGEX REPLACE "/.*$" "" target "${included}")
            list(FIND rooms "${target}" known_room)
            if(known_room EQUAL -1)
                continue()
            endif()
            layer_of(${target} target_layer)
            if(target_layer LESS_EQUAL room_layer)
                continue()
            endif()
            set(pair "${source} -> ${included}")
            list(FIND known_exceptions "${pair}" exception)
            if(exception EQUAL -1)
                list(APPEND violations "  ${source} includes ${included} (${room} is below ${target})")
            else()
                list(APPEND seen_exceptions "${pair}")
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(pair IN LISTS known_exceptions)
    list(FIND seen_exceptions "${pair}" seen)
    if(seen EQUAL -1)
        message(STATUS "No longer reaches up, drop it from the exceptions: ${pair}")
    endif()
endforeach()

if(violations)
    list(JOIN violations "\n" listing)
    message(FATAL_ERROR "Includes that reach up the engine's layers:\n${listing}")
endif()
message(STATUS "The engine's rooms include only their own layer and the layers below")
