#pragma once

#include <vek/ErrorCode.h>
#include "script/ContentFile.h"

class AudioResource;
class CommandTree;
class Material;
class MasterMesh;
class Renderer;
class SoundManager;
class Texture;
struct PrimitiveInfo;

// The library-wide caches of scripts, meshes, textures and sounds, keyed by the path their
// file was opened under (case ignored); the lists of all materials and primitive infos; the
// content-directory stack. A resource lives from its first load until Cleanup; callers
// hold plain pointers and never free them. A resource whose file could not be read is kept
// but never handed out: its next load reads the file again.
class ResourceManager {
public:
    // The readers that fill a new (or reloaded) resource from its open file.
    struct Readers {
        ERROR_CODE (*texture)(Texture& texture, ContentFile& file, int scale);
        ERROR_CODE (*mesh)(MasterMesh& mesh, ContentFile& file);
        ERROR_CODE (*sound)(AudioResource& sound, ContentFile& file);
    };
    static Readers DefaultReaders();
    static void SetReaders(const Readers& readers);

    // How device objects are made for cached resources; a null hook makes none.
    struct DeviceHooks {
        // Builds (or rebuilds) the device copy of a texture's picture.
        void (*createTexture)(Renderer* renderer, Texture* texture) = nullptr;
        // Applies a texture's changed property flags and stage operations to its device copy.
        void (*applyTextureStates)(Renderer* renderer, Texture* texture) = nullptr;
        void (*createPrimitiveInfo)(Renderer* renderer, PrimitiveInfo* info) = nullptr;
        void (*createAudioResource)(SoundManager* manager, AudioResource* sound) = nullptr;
    };
    static void SetDeviceHooks(const DeviceHooks& hooks);
    static DeviceHooks GetDeviceHooks();

    // The renderer that textures turn to outside CreateRendererTextures: a texture read
    // with its upload flag gets its device copy from it, and a changed texture property is
    // applied through it. The RENDERER component sets itself when it is created and null
    // before it goes away; null (the start) means no renderer exists. Not owned.
    static void SetActiveRenderer(Renderer* renderer);
    static Renderer* ActiveRenderer();
    // Through the hooks above, with the active renderer; nothing without one.
    static void CreateRendererTexture(Texture* texture);
    static void ApplyTextureStates(Texture* texture);
    // The sound manager that a sound read with its device-buffer flag turns to. The
    // SOUNDMANAGER component sets itself once its device is open and null before it goes
    // away; null means no sound manager exists. Not owned.
    static void SetActiveSoundManager(SoundManager* manager);
    static SoundManager* ActiveSoundManager();
    // Through the createAudioResource hook, with the active sound manager; nothing without one.
    static void CreateAudioResource(AudioResource* sound);

    // The loaders store the resource in out on success and leave out as it was on failure.
    static ERROR_CODE LoadScript(const char* name, CommandTree** out);
    static ERROR_CODE LoadMesh(const char* name, MasterMesh** out);
    // A cached texture flagged dirty is read again into the same Texture. option is the
    // mipmaps flag; scale allows the texture scaling settings to reduce the picture.
    static ERROR_CODE LoadTexture(const char* name, Texture** out, int scale, int option);
    static ERROR_CODE LoadSound(const char* name, AudioResource** out);

    static void MakeResourceDirty(const char* name);

    static Material* CreateMaterial();
    // A copy of source made field by field (see Material::CopyFrom); null source: a new one.
    static Material* CreateMaterial(const Material* source);
    static PrimitiveInfo* CreatePrimitiveInfo();
    // Takes info out of the list and frees it with its device data; its creator calls this
    // before the arrays it points at go away. Unknown or null pointers are ignored.
    static void ReleasePrimitiveInfo(PrimitiveInfo* info);

    static void CreateRendererTextures(Renderer* renderer);
    static void InvalidateRendererTextures();
    static void CreatePrimitiveInfos(Renderer* renderer);
    static void InvalidatePrimitiveInfos();
    static void CreateAudioResources(SoundManager* manager);
    static void InvalidateAudioResources();

    // Releases the cached scripts, textures and meshes and every material. Sounds and
    // primitive infos stay until the library is unloaded.
    static void Cleanup();

    static void SetContentDirectory(const char* directory);
    static void AppendContentDirectory(const char* subdirectory);
    static void PopContentDirectory();
    static const char* CurrentContentDirectory();
    static const char* ScriptDirectory();

    // Opens name for reading relative to the current content directory (JoinPath) when the
    // stack is not empty, falling back to name itself; writing always opens name itself.
    // Reading opens regular files only and refuses names longer than kMaxResourceNameLength
    // (ERROR_FILE). A name that does not open, the empty or null name too, is reported as
    // "could not open" with ERROR_FILE. pathUsed (may be null) receives the path that opened,
    // valid while file stays open.
    static ERROR_CODE OpenContentFile(ContentFile& file, const char* name, ContentFile::MODE mode,
                                      const char** pathUsed);
};
