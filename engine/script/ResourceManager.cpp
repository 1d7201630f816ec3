/*
 * Keeps all resource state in one static object, built on first use, and implements
 * ResourceManager on top of it. FindCached tries a name as given and then joined to the current
 * content directory. FindOrRead, and LoadTexture's own variant of it, opens the file with
 * OpenContentFile, adds or renews a cache entry, runs a reader and records whether it failed. The
 * readers and device hooks are replaceable function pointers. The Create/Invalidate pairs walk the
 * caches to build or drop device objects for a renderer or sound manager. Materials and primitive
 * infos are plain owning lists.
 */
#include "script/ResourceManager.h"

#include "assets/AudioResource.h"
#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include "assets/Texture.h"
#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"
#include "core/PathUtils.h"
#include "core/TextBuffer.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "script/CommandTree.h"
#include "script/ResourceCache.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

using Vek::Log;

namespace {

// Script files are read into a buffer of this many bytes.
constexpr std::size_t SCRIPT_BUFFER_SIZE = 10000;

// Function-local statics are destroyed in the reverse order in which their construction completed.
// The pools created inside the constructor therefore finish first and are destroyed after this
// state.
struct ResourceState {
    // Released resources hand their nodes back to other library-wide pools, which must
    // therefore outlive these caches: making a tree first creates the script pools first.
    ResourceState() { CommandTree createsItsPools; }

    ResourceCache<CommandTree> scripts{"Resource<CommandTree>"};
    ResourceCache<MasterMesh> meshes{"Resource<MasterMesh>"};
    ResourceCache<Texture> textures{"Resource<Texture>"};
    ResourceCache<AudioResource> sounds{"Resource<AudioResource>"};
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<PrimitiveInfo>> primitiveInfos;
    // Starts with the default readers, so loads work even if SetReaders is never called.
    ResourceManager::Readers readers = ResourceManager::DefaultReaders();
    ResourceManager::DeviceHooks hooks;
    // Both pointers are not owned and stay null until set.
    Renderer* activeRenderer = nullptr;
    SoundManager* activeSoundManager = nullptr;
};

ResourceState& State()
{
    // Built on the first call of any function that needs the state.
    static ResourceState state;
    return state;
}

// The entry cached under name, or else under name joined to the current content directory.
template <typename T>
typename ResourceCache<T>::Entry* FindCached(ResourceCache<T>& cache, const char* name)
{
    // An entry is cached under the path that opened, which may be the joined one. The second
    // lookup lets a later load by the short name find it.
    if (typename ResourceCache<T>::Entry* entry = cache.Find(name)) return entry;
    bool fits = false;
    const char* joined = JoinPath(ContentDirectoryStack::Current(), name, &fits);
    // A joined path that does not fit is not searched at all.
    return fits ? cache.Find(joined) : nullptr;
}

// A file that opened but whose stream then failed was never readable: the same file error
// as a file that does not open, whatever the reader made of it.
ERROR_CODE ReadResult(ERROR_CODE result, const ContentFile& file, const char* name)
{
    // A stream failure overrides the reader's result, even when the reader returned ERROR_NONE.
    return file.ReadFailed() ? BaseError(ERROR_FILE, "could not open '%s'", name) : result;
}

// Reads the file byte by byte into the script buffer, counting the read that meets the end
// of the file too, and parses all but the last counted byte. So a file of 9999 bytes is
// parsed whole but reported as too long, and a longer one is cut to its first 9999 bytes.
ERROR_CODE ReadScript(CommandTree& tree, ContentFile& file)
{
    // The buffer starts zero-filled.
    std::vector<char> text(SCRIPT_BUFFER_SIZE);
    std::size_t count = 0;
    while (!file.AtEnd() && count < SCRIPT_BUFFER_SIZE) {
        // A byte that fails to read is stored as a terminator but still counted.
        if (file.Read(&text[count], 1) != ERROR_NONE) text[count] = '\0';
        ++count;
    }
    // This bare ERROR_FILE is turned by ReadResult in the caller into the "could not open" error.
    if (file.ReadFailed()) return ERROR_FILE;
    if (count >= SCRIPT_BUFFER_SIZE) BaseError(ERROR_FAILED, "script is too long");
    // For a 10-byte file the loop counts 11 reads, the last one meeting the end, and 10 bytes are
    // parsed.
    return tree.Parse(text.data(), static_cast<int>(count) - 1);
}

// Finds name in the cache, or reads it when it is new, its last read failed or (with
// readDirty) it was flagged dirty; a new resource is cached under the path its file opened
// under. The caller has logged the load.
template <typename T>
ERROR_CODE FindOrRead(ResourceCache<T>& cache, const char* name, ERROR_CODE (*read)(T&, ContentFile&),
                      typename ResourceCache<T>::Entry** found, bool readDirty = false)
{
    typename ResourceCache<T>::Entry* entry = FindCached(cache, name);
    // These are the three reasons to read: no entry exists, the last read failed, or (for scripts
    // only) the entry is flagged dirty.
    if (entry == nullptr || entry->loadFailed || (readDirty && entry->resource->dirty != 0)) {
        Log::Message(Vek::LOG_MEDIUM, "\t(first load)\n");
        ContentFile file;
        const char* pathUsed = nullptr;
        // The file is opened before the cache is touched. A file that does not open leaves any
        // existing entry and its resource as they were.
        const ERROR_CODE opened = ResourceManager::OpenContentFile(file, name, ContentFile::MODE_READ, &pathUsed);
        if (opened != ERROR_NONE) return opened;
        // A new entry is keyed by the path that opened, which is not always the name asked for.
        if (entry == nullptr) entry = &cache.Add(pathUsed);
        else ResourceCache<T>::Renew(*entry, !entry->loadFailed);
        const ERROR_CODE result = ReadResult(read(*entry->resource, file), file, name);
        // The flag is stored before returning, so a failed entry is read again next time instead
        // of being handed out.
        entry->loadFailed = result != ERROR_NONE;
        if (result != ERROR_NONE) return result;
    }
    *found = entry;
    return ERROR_NONE;
}

// Meshes and sounds never pass readDirty. MarkDirty still flags them, but a cached one is handed
// out without being read again.
template <typename T>
ERROR_CODE LoadFromCache(ResourceCache<T>& cache, const char* name, ERROR_CODE (*read)(T&, ContentFile&), T** out)
{
    typename ResourceCache<T>::Entry* entry = nullptr;
    const ERROR_CODE result = FindOrRead(cache, name, read, &entry);
    if (result == ERROR_NONE) *out = entry->resource.get();
    return result;
}

template <typename T>
bool MarkDirty(ResourceCache<T>& cache, const char* name)
{
    typename ResourceCache<T>::Entry* entry = FindCached(cache, name);
    if (entry == nullptr) return false;
    // Only the cached resource is flagged; nothing is read until its next load.
    entry->resource->dirty = 1;
    return true;
}

} // namespace

ResourceManager::Readers ResourceManager::DefaultReaders() { return Readers{ReadTextureFile, ReadMeshFile, ReadAudioFile}; }

void ResourceManager::SetReaders(const Readers& readers) { State().readers = readers; }

void ResourceManager::SetDeviceHooks(const DeviceHooks& hooks) { State().hooks = hooks; }

ResourceManager::DeviceHooks ResourceManager::GetDeviceHooks() { return State().hooks; }

void ResourceManager::SetActiveRenderer(Renderer* renderer) { State().activeRenderer = renderer; }

Renderer* ResourceManager::ActiveRenderer() { return State().activeRenderer; }

// Does nothing unless both a renderer and the hook are set.
void ResourceManager::CreateRendererTexture(Texture* texture)
{
    const ResourceState& state = State();
    if (state.activeRenderer != nullptr && state.hooks.createTexture != nullptr)
        state.hooks.createTexture(state.activeRenderer, texture);
}

void ResourceManager::ApplyTextureStates(Texture* texture)
{
    const ResourceState& state = State();
    if (state.activeRenderer != nullptr && state.hooks.applyTextureStates != nullptr)
        state.hooks.applyTextureStates(state.activeRenderer, texture);
}

void ResourceManager::SetActiveSoundManager(SoundManager* manager) { State().activeSoundManager = manager; }

SoundManager* ResourceManager::ActiveSoundManager() { return State().activeSoundManager; }

void ResourceManager::CreateAudioResource(AudioResource* sound)
{
    const ResourceState& state = State();
    if (state.activeSoundManager != nullptr && state.hooks.createAudioResource != nullptr)
        state.hooks.createAudioResource(state.activeSoundManager, sound);
}

ERROR_CODE ResourceManager::LoadScript(const char* name, CommandTree** out)
{
    name = OrEmpty(name);
    Log::Message(Vek::LOG_MEDIUM, "Loading script resource '%s'...\n", name);
    ResourceCache<CommandTree>::Entry* entry = nullptr;
    // A script flagged dirty (edited since it was read) is read again into a new tree.
    const ERROR_CODE result = FindOrRead(State().scripts, name, ReadScript, &entry, true);
    if (result != ERROR_NONE) return result;
    // This runs after every successful load, cached or not. The script directory becomes the
    // directory of the path the script is cached under.
    ContentDirectoryStack::SetScriptDirectory(IsolateDirectory(entry->resource->resourceName));
    *out = entry->resource.get();
    return ERROR_NONE;
}

ERROR_CODE ResourceManager::LoadMesh(const char* name, MasterMesh** out)
{
    name = OrEmpty(name);
    Log::Message(Vek::LOG_MEDIUM, "Loading mesh resource '%s'...\n", name);
    return LoadFromCache(State().meshes, name, State().readers.mesh, out);
}

ERROR_CODE ResourceManager::LoadSound(const char* name, AudioResource** out)
{
    name = OrEmpty(name);
    Log::Message(Vek::LOG_MEDIUM, "Loading sound '%s'...\n", name);
    return LoadFromCache(State().sounds, name, State().readers.sound, out);
}

ERROR_CODE ResourceManager::LoadTexture(const char* name, Texture** out, int scale, int option)
{
    name = OrEmpty(name);
    Log::Message(Vek::LOG_MEDIUM, "Loading texture '%s'...\n", name);
    // Textures keep their own copy of this logic because their reader takes scale and a reload
    // refills the same object.
    ResourceCache<Texture>::Entry* entry = FindCached(State().textures, name);
    if (entry == nullptr || entry->loadFailed || entry->resource->dirty != 0) {
        Log::Message(Vek::LOG_MEDIUM, "\t(loading...)\n");
        ContentFile file;
        const char* pathUsed = nullptr;
        const ERROR_CODE opened = OpenContentFile(file, name, ContentFile::MODE_READ, &pathUsed);
        if (opened != ERROR_NONE) return opened;
        // An existing entry is not renewed. Pointers already handed out see the new picture once
        // it has been read.
        if (entry == nullptr) entry = &State().textures.Add(pathUsed);
        Texture& texture = *entry->resource;
        // Set before reading, so the reader sees the mipmaps choice.
        texture.SetMipmaps(static_cast<std::uint32_t>(option));
        const ERROR_CODE result = ReadResult(State().readers.texture(texture, file, scale), file, name);
        entry->loadFailed = result != ERROR_NONE;
        if (result != ERROR_NONE) return result;
        // The dirty flag is cleared only on success. A failed reread keeps it set and also sets
        // loadFailed.
        texture.dirty = 0;
    }
    *out = entry->resource.get();
    return ERROR_NONE;
}

void ResourceManager::MakeResourceDirty(const char* name)
{
    name = OrEmpty(name);
    Log::Message(Vek::LOG_MEDIUM, "Flagging resource '%s' as dirty...\n", name);
    ResourceState& state = State();
    // The caches are tried in order and the search stops at the first hit. A name cached as both a
    // script and a texture flags only the script.
    if (MarkDirty(state.scripts, name) || MarkDirty(state.meshes, name) || MarkDirty(state.textures, name) ||
        MarkDirty(state.sounds, name))
        return;
    Log::Message(Vek::LOG_MEDIUM, "\tcould not locate resource '%s'\n", name);
}

Material* ResourceManager::CreateMaterial()
{
    // Each material sits behind its own unique_ptr, so its address stays the same when the vector
    // grows. It lives until Cleanup.
    State().materials.push_back(std::make_unique<Material>());
    return State().materials.back().get();
}

Material* ResourceManager::CreateMaterial(const Material* source)
{
    if (source == nullptr) return CreateMaterial();
    Material* copy = CreateMaterial();
    // The new material is made first and then overwritten from source.
    copy->CopyFrom(*source);
    return copy;
}

PrimitiveInfo* ResourceManager::CreatePrimitiveInfo()
{
    State().primitiveInfos.push_back(std::make_unique<PrimitiveInfo>());
    return State().primitiveInfos.back().get();
}

void ResourceManager::ReleasePrimitiveInfo(PrimitiveInfo* info)
{
    if (info == nullptr) return;
    std::vector<std::unique_ptr<PrimitiveInfo>>& list = State().primitiveInfos;
    // This is a linear search. Erasing destroys the info, while the other infos keep their
    // addresses because only the owning pointers move.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() != info) continue;
        list.erase(it);
        return;
    }
}

void ResourceManager::CreateRendererTextures(Renderer* renderer)
{
    Log::Message(Vek::LOG_MEDIUM, "Creating renderer specific textures...\n");
    const DeviceHooks& hooks = State().hooks;
    State().textures.ForEach([&](ResourceCache<Texture>::Entry& entry) {
        // A failed reload leaves the former picture in place, and that picture is drawn.
        if (entry.resource->pixels.empty()) return;
        Log::Message(Vek::LOG_MEDIUM, "\t'%s'...\n", entry.resource->resourceName);
        if (hooks.createTexture != nullptr) hooks.createTexture(renderer, entry.resource.get());
    });
}

void ResourceManager::InvalidateRendererTextures()
{
    Log::Message(Vek::LOG_MEDIUM, "Invalidating renderer specific textures...\n");
    // Only each device pointer is cleared. The pixels stay, so CreateRendererTextures can make the
    // copies again from them.
    State().textures.ForEach([](ResourceCache<Texture>::Entry& entry) { entry.resource->deviceTexture = nullptr; });
}

void ResourceManager::CreatePrimitiveInfos(Renderer* renderer)
{
    Log::Message(Vek::LOG_MEDIUM, "Creating renderer specific primitive info...\n");
    const DeviceHooks& hooks = State().hooks;
    for (const std::unique_ptr<PrimitiveInfo>& info : State().primitiveInfos) {
        if (hooks.createPrimitiveInfo != nullptr) hooks.createPrimitiveInfo(renderer, info.get());
    }
}

void ResourceManager::InvalidatePrimitiveInfos()
{
    Log::Message(Vek::LOG_MEDIUM, "Invalidating renderer specific primitive info...\n");
    // Drops each info's device data but keeps the info in the list for CreatePrimitiveInfos.
    for (const std::unique_ptr<PrimitiveInfo>& info : State().primitiveInfos) info->deviceData.reset();
}

void ResourceManager::CreateAudioResources(SoundManager* manager)
{
    Log::Message(Vek::LOG_MEDIUM, "Creating api specific audio resources...\n");
    const DeviceHooks& hooks = State().hooks;
    State().sounds.ForEach([&](ResourceCache<AudioResource>::Entry& entry) {
        // Sounds are skipped by their failure flag, whereas textures are skipped by their pixels.
        if (entry.loadFailed) return;
        Log::Message(Vek::LOG_MEDIUM, "\t'%s'...\n", entry.resource->resourceName);
        if (hooks.createAudioResource != nullptr) hooks.createAudioResource(manager, entry.resource.get());
    });
}

void ResourceManager::InvalidateAudioResources()
{
    Log::Message(Vek::LOG_MEDIUM, "Invalidating api specific audio...\n");
    State().sounds.ForEach([](ResourceCache<AudioResource>::Entry& entry) { entry.resource->deviceBuffer = nullptr; });
}

void ResourceManager::Cleanup()
{
    Log::Message(Vek::LOG_LOW, "Cleaning up resources...\n");
    ResourceState& state = State();
    // Every resource handed out from these caches is destroyed here, along with the old scripts
    // kept by Renew.
    state.scripts.Clear();
    state.textures.Clear();
    state.meshes.Clear();
    state.materials.clear();
}

// Pushes directory onto the stack; OpenContentFile and FindCached use its top entry.
void ResourceManager::SetContentDirectory(const char* directory) { ContentDirectoryStack::Push(directory); }

void ResourceManager::AppendContentDirectory(const char* subdirectory) { ContentDirectoryStack::Append(subdirectory); }

void ResourceManager::PopContentDirectory() { ContentDirectoryStack::Pop(); }

const char* ResourceManager::CurrentContentDirectory() { return ContentDirectoryStack::Current(); }

const char* ResourceManager::ScriptDirectory() { return ContentDirectoryStack::ScriptDirectory(); }

ERROR_CODE ResourceManager::OpenContentFile(ContentFile& file, const char* name, ContentFile::MODE mode,
                                            const char** pathUsed)
{
    // An empty name opens nothing and is reported like any file that does not open.
    name = OrEmpty(name);
    const bool reading = mode == ContentFile::MODE_READ;
    // Only reading is limited, because only read files become cache keys.
    if (reading && std::strlen(name) > kMaxResourceNameLength)
        return BaseError(ERROR_FILE, "resource name longer than %zu characters '%s'", kMaxResourceNameLength, name);
    bool opened = false;
    // The joined path is tried only when reading a non-empty name with at least one directory
    // pushed. For directory "data" and name "a.txt", data joined to a.txt is tried first, then
    // "a.txt".
    if (reading && name[0] != '\0' && ContentDirectoryStack::Depth() > 0) {
        // A joined path too long to name the resource is not tried.
        bool fits = false;
        const char* joined = JoinPath(ContentDirectoryStack::Current(), name, &fits);
        opened = fits && file.Open(joined, mode) == ERROR_NONE;
    }
    // Writing, and any read whose joined path failed, opens the name itself.
    if (!opened) opened = file.Open(name, mode) == ERROR_NONE;
    if (!opened) return BaseError(ERROR_FILE, "could not open '%s'", name);
    // The path reported is the one that actually opened.
    if (pathUsed != nullptr) *pathUsed = file.Path();
    return ERROR_NONE;
}
