/*
 * Checks how the resource manager caches scripts, textures, meshes and sounds that are loaded by
 * name. It covers which file a name resolves to under the content-directory stack, when a cached
 * entry is handed back and when the file is read again, and what is logged at each step. The
 * fixture resets the log, working directory, content-directory stack, readers and device hooks
 * around each test, so comparisons on g_lines see only that test's lines. Fake readers installed
 * through SetReaders let loads succeed without real image, mesh or sound files. Device hooks
 * record the order in which renderer and sound copies are made and dropped.
 */
#include "script/ResourceManager.h"

#include "assets/AudioResource.h"
#include "assets/MasterMesh.h"
#include "assets/Texture.h"
#include "core/ContentDirectoryStack.h"
#include "core/Error.h"
#include "core/Log.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "script/CommandTree.h"
#include "script/ResourceCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Every line the log sink receives, in order. The fixture clears it in SetUp, and tests clear it
// again just before the calls whose lines they compare.
std::vector<std::string> g_lines;
// Log sink installed by the fixture. The console flag is ignored, so every line is kept whether or
// not it would also reach the console.
void Collect(const char* text, bool /*toConsole*/) { g_lines.emplace_back(text); }

// Reads and writes the library-wide state the manager depends on and puts it back: the log
// goes to g_lines at LOG_MEDIUM, the working directory is the fixtures directory, the
// content-directory stack is empty and the caches are empty.
class ResourceManagerTest : public testing::Test {
protected:
    // The working directory is saved before it is changed so TearDown can return to it. The sink
    // is installed after Cleanup and g_lines is cleared after that, so lines from Cleanup and from
    // earlier tests never reach a test's expectations.
    void SetUp() override
    {
        m_savedWorkingDirectory = std::filesystem::current_path();
        std::filesystem::current_path(VEK_TEST_FIXTURES);
        // Sounds stay cached after Cleanup, so every run of a test gets fresh paths.
        static int runs = 0;
        // The process id keeps separate test processes apart, the counter keeps repeated runs of
        // one test apart within a process, and the test name keeps tests apart.
        directory = std::filesystem::temp_directory_path() /
                    ("vek_resources_" + std::to_string(::getpid()) + "_" + std::to_string(++runs) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory);
        // Both the directory stack and the remembered script directory are emptied, so no test
        // inherits a content directory from another.
        ContentDirectoryStack::Clear();
        ContentDirectoryStack::SetScriptDirectory("");
        ResourceManager::Cleanup();
        Vek::Log::SetLevel(Vek::LOG_MEDIUM);
        Vek::Log::SetSpecialMask(LOG_SPECIAL_BASE_ERRORS);
        Vek::Log::SetSink(Collect);
        g_lines.clear();
    }

    // Undoes every global the tests change, including the readers and device hooks that single
    // tests replace. The working directory is restored before the scratch directory is removed,
    // because several tests make the scratch directory the working directory.
    void TearDown() override
    {
        Vek::Log::SetSink(nullptr);
        Vek::Log::SetLevel(Vek::LOG_FORCED);
        ResourceManager::Cleanup();
        ResourceManager::SetReaders(ResourceManager::DefaultReaders());
        ResourceManager::SetDeviceHooks({});
        ContentDirectoryStack::Clear();
        ContentDirectoryStack::SetScriptDirectory("");
        std::filesystem::current_path(m_savedWorkingDirectory);
        std::filesystem::remove_all(directory);
    }

    // Writes content byte for byte into the scratch directory, replacing any earlier file of that
    // name, and returns the full path. Tests pass that path to the loader as an absolute name.
    std::string WriteFile(const char* name, const std::string& content) const
    {
        const std::filesystem::path path = directory / name;
        // The temporary stream is destroyed at the end of this statement, so the file is closed
        // and complete before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // Returns the text of the first value of the tree's first child, which in these scripts is the
    // argument of Title(...). It returns an empty string rather than null when there is no tree,
    // no child or no value.
    static const char* Title(const CommandTree* tree)
    {
        if (tree == nullptr || tree->FirstChild() == nullptr) return "";
        const VALUE* title = tree->FirstChild()->item.Value(0);
        return title != nullptr ? title->text : "";
    }

    // Scratch directory for the files a test writes. TearDown removes it with its contents.
    std::filesystem::path directory;

private:
    std::filesystem::path m_savedWorkingDirectory;
};

using Lines = std::vector<std::string>;

// Names are matched without regard to case. The second look-up returns the same tree and logs only
// the 'Loading' line, with no '(first load)', because the file is not read again.
TEST_F(ResourceManagerTest, ScriptIsReadOnceAndFoundAgainWhateverTheCase)
{
    CommandTree* first = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &first), ERROR_NONE);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Name(), "Menu");
    EXPECT_STREQ(Title(first), "working directory");
    EXPECT_STREQ(first->resourceName, "menu.vek");
    EXPECT_EQ(g_lines, (Lines{"Loading script resource 'menu.vek'...\n", "\t(first load)\n"}));

    g_lines.clear();
    CommandTree* again = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("MENU.vek", &again), ERROR_NONE);
    EXPECT_EQ(again, first);
    EXPECT_EQ(g_lines, (Lines{"Loading script resource 'MENU.vek'...\n"}));
}

// With 'data' pushed, menu.vek resolves to data/menu.vek. intro.vek is found in the working
// directory instead. ScriptDirectory follows the directory the last script came from, and is empty
// for the working directory.
TEST_F(ResourceManagerTest, ContentDirectoryIsTriedFirstAndNamesTheEntry)
{
    ResourceManager::SetContentDirectory("data");
    CommandTree* menu = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &menu), ERROR_NONE);
    EXPECT_STREQ(Title(menu), "data");
    EXPECT_STREQ(menu->resourceName, "data/menu.vek");
    EXPECT_STREQ(ResourceManager::ScriptDirectory(), "data");

    CommandTree* intro = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("intro.vek", &intro), ERROR_NONE);
    EXPECT_STREQ(intro->resourceName, "intro.vek") << "falls back to the working directory";
    EXPECT_STREQ(ResourceManager::ScriptDirectory(), "");

    g_lines.clear();
    CommandTree* again = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &again), ERROR_NONE);
    EXPECT_EQ(again, menu) << "found under the content directory by the second look-up";
    EXPECT_EQ(g_lines, (Lines{"Loading script resource 'menu.vek'...\n"}));
    EXPECT_STREQ(ResourceManager::ScriptDirectory(), "data") << "a cached load sets it too";

    // After the pop only the working directory is left. Its menu.vek is a different cache entry
    // from data/menu.vek, so a second tree is read.
    ResourceManager::PopContentDirectory();
    CommandTree* outside = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &outside), ERROR_NONE);
    EXPECT_NE(outside, menu);
    EXPECT_STREQ(Title(outside), "working directory");
}

// The cache keys on the name as resolved, so the absolute path of the same file is read into its
// own tree. The script directory then becomes the fixture directory that holds that file.
TEST_F(ResourceManagerTest, RelativeAndAbsoluteNamesAreSeparateEntries)
{
    const std::string absolute = (std::filesystem::current_path() / "menu.vek").string();
    CommandTree* relative = nullptr;
    CommandTree* full = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &relative), ERROR_NONE);
    ASSERT_EQ(ResourceManager::LoadScript(absolute.c_str(), &full), ERROR_NONE);
    EXPECT_NE(relative, full);
    EXPECT_STREQ(full->resourceName, absolute.c_str());
    EXPECT_STREQ(ResourceManager::ScriptDirectory(), VEK_TEST_FIXTURES);
}

// A non-null sentinel shows that a failing load leaves out as it was, rather than setting it to
// null.
TEST_F(ResourceManagerTest, MissingFilesFailWithoutTouchingTheResult)
{
    CommandTree* const untouched = reinterpret_cast<CommandTree*>(0x1);
    CommandTree* out = untouched;
    EXPECT_EQ(ResourceManager::LoadScript("missing.vek", &out), ERROR_FILE);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(g_lines, (Lines{"Loading script resource 'missing.vek'...\n", "\t(first load)\n",
                              "*** ERROR: file error could not open 'missing.vek'\n"}));

    // An empty name names no file.
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        g_lines.clear();
        // A null name is logged and failed exactly like the empty string, as ''.
        EXPECT_EQ(ResourceManager::LoadScript(empty, &out), ERROR_FILE);
        EXPECT_EQ(g_lines, (Lines{"Loading script resource ''...\n", "\t(first load)\n",
                                  "*** ERROR: file error could not open ''\n"}));
    }
    EXPECT_EQ(out, untouched);
}

TEST_F(ResourceManagerTest, JoinedPathsTooLongToNameAResourceAreNotTried)
{
    // Joined to the content directory the name would be cut to a path that exists: the cut
    // path must be neither opened nor become the resource's name.
    const std::string contentDirectory(127, 'd');
    const std::string name = std::string(130, 'x') + ".vek";
    std::filesystem::create_directories(directory / contentDirectory);
    // The joined path is 127 + 1 + 134 = 262 characters. Its first 255 characters (127 'd', a
    // slash and 127 'x') name this decoy file, so a load that cut the path would read Title "cut".
    WriteFile((contentDirectory + "/" + std::string(127, 'x')).c_str(), "Menu() { Title(\"cut\") }");
    WriteFile(name.c_str(), "Menu() { Title(\"whole\") }");
    // The scratch directory becomes the working directory, so once the joined path is skipped the
    // bare name resolves to the file written there.
    std::filesystem::current_path(directory);
    ResourceManager::SetContentDirectory(contentDirectory.c_str());

    CommandTree* script = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(name.c_str(), &script), ERROR_NONE);
    EXPECT_STREQ(Title(script), "whole");
    EXPECT_EQ(script->resourceName, name);
    CommandTree* again = nullptr;
    // The second load also looks under the content directory first. It must skip the cut path
    // again and find the cached entry.
    ASSERT_EQ(ResourceManager::LoadScript(name.c_str(), &again), ERROR_NONE);
    EXPECT_EQ(again, script);
}

// One row of the length test: the file size in bytes, whether the 'too long' error is logged, and
// the expected load result.
struct ScriptLengthCase {
    std::size_t size;
    bool tooLong;
    ERROR_CODE result;
};

// A 9999-byte script logs 'too long' yet still parses, so its last byte is kept. At 10000 bytes
// the closing brace is dropped and the parse fails.
TEST_F(ResourceManagerTest, ScriptsAreCutAfter9999Bytes)
{
    // The closing brace is the file's last byte, so a cut script no longer parses.
    const std::string head = "Root() { Child(1) ";
    for (const ScriptLengthCase& c : {ScriptLengthCase{9998, false, ERROR_NONE}, ScriptLengthCase{9999, true, ERROR_NONE},
                                      ScriptLengthCase{10000, true, ERROR_SYNTAX}}) {
        SCOPED_TRACE(c.size);
        // head is 18 bytes, so the spaces fill size − 19 bytes and the brace lands on the last
        // byte. For 10000 that is 9981 spaces.
        const std::string name = WriteFile(("length" + std::to_string(c.size) + ".vek").c_str(),
                                           head + std::string(c.size - head.size() - 1, ' ') + "}");
        ASSERT_EQ(std::filesystem::file_size(name), c.size);
        g_lines.clear();
        CommandTree* tree = nullptr;
        EXPECT_EQ(ResourceManager::LoadScript(name.c_str(), &tree), c.result);
        // The expected line has two spaces after 'ERROR:' and is matched exactly.
        const bool loggedTooLong =
            std::find(g_lines.begin(), g_lines.end(), "*** ERROR:  script is too long\n") != g_lines.end();
        EXPECT_EQ(loggedTooLong, c.tooLong);
        if (c.result == ERROR_NONE) {
            // Root has exactly one child, Child(1), so a whole parse is also checked by the tree's
            // shape.
            EXPECT_EQ(tree->ChildCount(), 1);
        }
    }
}

// A failed parse is not cached as loaded. The second call reads the file and logs '(first load)'
// again, and out stays null both times.
TEST_F(ResourceManagerTest, ScriptThatFailedToParseIsReadAgainUntilItParses)
{
    const std::string name = WriteFile("broken.vek", "Menu( { Title(\"unfinished\")");
    CommandTree* out = nullptr;
    EXPECT_EQ(ResourceManager::LoadScript(name.c_str(), &out), ERROR_SYNTAX);
    EXPECT_EQ(out, nullptr);

    g_lines.clear();
    EXPECT_EQ(ResourceManager::LoadScript(name.c_str(), &out), ERROR_SYNTAX) << "never handed out as loaded";
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(g_lines, (Lines{"Loading script resource '" + name + "'...\n", "\t(first load)\n",
                              "*** ERROR: syntax error \n"}));

    // Rewriting the same file is enough for the next load to parse it, with no dirty flag, because
    // no tree was cached for the name.
    WriteFile("broken.vek", "Menu() { Title(\"mended\") }");
    ASSERT_EQ(ResourceManager::LoadScript(name.c_str(), &out), ERROR_NONE);
    EXPECT_STREQ(Title(out), "mended");
    EXPECT_STREQ(out->resourceName, name.c_str());
    CommandTree* again = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(name.c_str(), &again), ERROR_NONE);
    EXPECT_EQ(again, out);

    CommandTree* fixture = nullptr;
    // As a relative name, broken.vek resolves in the fixtures working directory. That is a
    // separate entry from the scratch path, and that file fails to parse as well.
    EXPECT_EQ(ResourceManager::LoadScript("broken.vek", &fixture), ERROR_SYNTAX);
}

// Readers that succeed, standing in for the file formats' own.
int g_textureReads = 0;
// Counts its calls. Width comes from the file's first byte and height from the scale argument, so
// a test can tell which file contents a read saw. It fails with ERROR_FILE when not even one byte
// can be read.
ERROR_CODE ReadTextureFake(Texture& texture, ContentFile& file, int scale)
{
    ++g_textureReads;
    char first = 0;
    if (file.Read(&first, 1) != ERROR_NONE) return ERROR_FILE;
    texture.width = static_cast<std::uint32_t>(first);
    texture.height = static_cast<std::uint32_t>(scale);
    // Four zeroed bytes per pixel, so pixels is non-empty whenever width and height are both
    // non-zero.
    texture.pixels.assign(std::size_t{texture.width} * texture.height * 4, 0);
    return ERROR_NONE;
}
// Succeeds without reading anything, so any file named as a mesh loads.
ERROR_CODE ReadMeshFake(MasterMesh& /*mesh*/, ContentFile& /*file*/) { return ERROR_NONE; }
// Fills four samples so that a loaded sound has a non-empty buffer.
ERROR_CODE ReadSoundFake(AudioResource& sound, ContentFile& /*file*/)
{
    sound.sampleData.assign(4, 0x80);
    return ERROR_NONE;
}

// MakeResourceDirty marks the cached Texture object itself. The next load reads the file into that
// same object, clears the flag and returns the same pointer. Loads of a clean texture do not read
// at all.
TEST_F(ResourceManagerTest, DirtyTextureIsReadAgainIntoTheSameTexture)
{
    ResourceManager::SetReaders({ReadTextureFake, ReadMeshFake, ReadSoundFake});
    g_textureReads = 0;
    const std::string name = WriteFile("wall.bmp", "A");
    Texture* texture = nullptr;
    ASSERT_EQ(ResourceManager::LoadTexture(name.c_str(), &texture, 1, 0), ERROR_NONE);
    EXPECT_EQ(texture->width, static_cast<std::uint32_t>('A'));
    EXPECT_EQ(texture->mipmaps, 0u);
    EXPECT_EQ(texture->propertyFlags & Texture::FILTERS, 0u) << "no mipmaps, no filtering";
    EXPECT_EQ(g_lines, (Lines{"Loading texture '" + name + "'...\n", "\t(loading...)\n"}));

    Texture* cached = nullptr;
    // Different arguments still return the cached texture without a read, so g_textureReads stays
    // at 1.
    ASSERT_EQ(ResourceManager::LoadTexture(name.c_str(), &cached, 1, 1), ERROR_NONE);
    EXPECT_EQ(cached, texture);
    EXPECT_EQ(g_textureReads, 1);

    WriteFile("wall.bmp", "B");
    g_lines.clear();
    ResourceManager::MakeResourceDirty(name.c_str());
    EXPECT_EQ(g_lines, (Lines{"Flagging resource '" + name + "' as dirty...\n"}));
    EXPECT_EQ(texture->dirty, 1);
    Texture* reloaded = nullptr;
    ASSERT_EQ(ResourceManager::LoadTexture(name.c_str(), &reloaded, 0, 1), ERROR_NONE);
    EXPECT_EQ(reloaded, texture);
    EXPECT_EQ(g_textureReads, 2);
    EXPECT_EQ(texture->width, static_cast<std::uint32_t>('B'));
    EXPECT_EQ(texture->dirty, 0);

    // A dirty texture whose file is gone stays dirty.
    ResourceManager::MakeResourceDirty(name.c_str());
    std::filesystem::remove(name);
    EXPECT_EQ(ResourceManager::LoadTexture(name.c_str(), &reloaded, 0, 1), ERROR_FILE);
    EXPECT_EQ(texture->dirty, 1);
}

TEST_F(ResourceManagerTest, UnknownNamesFlaggedDirtyAreOnlyLogged)
{
    // Flagging a name that has no cache entry changes nothing. The manager only logs that it found
    // none.
    ResourceManager::MakeResourceDirty("nowhere.vek");
    EXPECT_EQ(g_lines, (Lines{"Flagging resource 'nowhere.vek' as dirty...\n", "\tcould not locate resource 'nowhere.vek'\n"}));
}

TEST_F(ResourceManagerTest, ADirtyScriptIsReadAgainAndTheTreeItReplacedLives)
{
    const std::string path = WriteFile("scene.vek", "Menu() { Title(\"old\") }");
    CommandTree* old = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(path.c_str(), &old), ERROR_NONE);
    WriteFile("scene.vek", "Menu() { Title(\"edited\") }");

    // Not flagged: the cached tree, whatever the file says now.
    CommandTree* cached = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(path.c_str(), &cached), ERROR_NONE);
    EXPECT_EQ(cached, old);
    EXPECT_STREQ(Title(cached), "old");

    // Unlike a texture, a dirty script is read into a new tree. The cache then hands out that
    // tree, and the old one is left intact.
    ResourceManager::MakeResourceDirty(path.c_str());
    g_lines.clear();
    CommandTree* edited = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(path.c_str(), &edited), ERROR_NONE);
    EXPECT_EQ(g_lines, (Lines{"Loading script resource '" + path + "'...\n", "\t(first load)\n"}));
    EXPECT_STREQ(Title(edited), "edited");
    EXPECT_STREQ(edited->resourceName, path.c_str());
    // The new tree starts clean, so the load after it is served from the cache.
    EXPECT_EQ(edited->dirty, 0);
    // The tree it replaced may be the one running: it is still whole.
    EXPECT_STREQ(Title(old), "old");

    CommandTree* again = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript(path.c_str(), &again), ERROR_NONE);
    EXPECT_EQ(again, edited);
}

// Describes one resource kind for the failed-read test. It holds the file to write, the lines a
// load logs, and an adapter that loads through the typed call and stores a non-null result in a
// void*.
struct ReaderCase {
    const char* file;
    const char* loadingVerb;
    const char* readingLine;
    ERROR_CODE (*load)(const char* name, void** out);
    ERROR_CODE failure;        // of the default reader, given the bytes "data"
    const char* failureLine;   // %s: the file's path
};

// For each kind, the default reader rejects the bytes 'data' twice with identical logs, so the
// failed read was not cached. Fake readers then make the same name load, and one more call returns
// that resource with only the 'Loading' line.
TEST_F(ResourceManagerTest, ResourceWhoseReadFailedIsReadAgainAndNeverHandedOut)
{
    const ReaderCase cases[] = {
        {"ship.3ds", "Loading mesh resource", "\t(first load)\n",
         [](const char* name, void** out) {
             MasterMesh* mesh = nullptr;
             const ERROR_CODE result = ResourceManager::LoadMesh(name, &mesh);
             if (mesh != nullptr) *out = mesh;
             return result;
         },
         ERROR_FILE, "*** ERROR: file error '%s' is not a 3DS mesh file\n"},
        {"bell.wav", "Loading sound", "\t(first load)\n",
         [](const char* name, void** out) {
             AudioResource* sound = nullptr;
             const ERROR_CODE result = ResourceManager::LoadSound(name, &sound);
             if (sound != nullptr) *out = sound;
             return result;
         },
         ERROR_FILE, "*** ERROR: file error not a RIFF file\n"},
        {"grass.tga", "Loading texture", "\t(loading...)\n",
         [](const char* name, void** out) {
             Texture* texture = nullptr;
             const ERROR_CODE result = ResourceManager::LoadTexture(name, &texture, 1, 1);
             if (texture != nullptr) *out = texture;
             return result;
         },
         ERROR_FILE, "*** ERROR: file error can only read unmapped RGB tga files\n"},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from the default readers, because the previous case left the fakes
        // installed.
        ResourceManager::SetReaders(ResourceManager::DefaultReaders());
        const std::string name = WriteFile(c.file, "data");
        const std::string loadingLine = std::string(c.loadingVerb) + " '" + name + "'...\n";
        std::string failureLine = c.failureLine;
        // Puts the file's path in place of %s, only when the case's failure line contains one.
        if (const std::size_t at = failureLine.find("%s"); at != std::string::npos) failureLine.replace(at, 2, name);
        const Lines failedLoad{loadingLine, c.readingLine, failureLine};
        void* out = nullptr;
        // The second attempt must log '(first load)' or '(loading...)' again, which shows the
        // failed entry was not kept as loaded.
        for (int attempt = 0; attempt < 2; ++attempt) {
            g_lines.clear();
            EXPECT_EQ(c.load(name.c_str(), &out), c.failure);
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(g_lines, failedLoad);
        }

        ResourceManager::SetReaders({ReadTextureFake, ReadMeshFake, ReadSoundFake});
        ASSERT_EQ(c.load(name.c_str(), &out), ERROR_NONE);
        ASSERT_NE(out, nullptr);
        void* again = nullptr;
        g_lines.clear();
        ASSERT_EQ(c.load(name.c_str(), &again), ERROR_NONE);
        EXPECT_EQ(again, out);
        EXPECT_EQ(g_lines, (Lines{loadingLine}));
    }
}

TEST_F(ResourceManagerTest, NamesAreBucketedBySumOfUpperCasedSignedBytes)
{
    // Upper-casing puts 'a' in the same bucket as 'A'.
    EXPECT_EQ(ResourceBucket("A"), 0);
    EXPECT_EQ(ResourceBucket("a"), 0);
    EXPECT_EQ(ResourceBucket("Z"), 25);
    EXPECT_EQ(ResourceBucket("@"), 1) << "below 'A' counts by distance";
    EXPECT_EQ(ResourceBucket("["), 6) << "every character above 'Z' is reduced by 32";
    // The values agree with taking the distance of the upper-cased byte sum from 'A', modulo 26.
    // For 'x.tga': 88+46+84+71+65 = 354, 354 − 65 = 289, and 289 mod 26 = 3. For 'ab.tga': 397 −
    // 65 = 332, and 332 mod 26 = 20.
    EXPECT_EQ(ResourceBucket("x.tga"), 3);
    EXPECT_EQ(ResourceBucket("ab.tga"), 20);
    // Only the sum counts, not the order, so BA.TGA lands in the same bucket as ab.tga.
    EXPECT_EQ(ResourceBucket("BA.TGA"), 20);
    EXPECT_EQ(ResourceBucket("\xC3\xA9"), 5) << "bytes above 127 count negative";
    EXPECT_TRUE(SameResourceName("Data/Menu.VEK", "data/menu.vek"));
    EXPECT_FALSE(SameResourceName("data/menu.vek", "data/menu.ve"));
    // '[' and '{' differ by 32, like an upper- and lower-case letter pair, yet they are not taken
    // as the same name.
    EXPECT_FALSE(SameResourceName("[", "{"));
}

// The resourceName of each texture the createTexture hook saw, in call order.
std::vector<std::string> g_hookCalls;

// CreateRendererTextures visits buckets in ascending order and, within a bucket, textures in the
// order they were loaded: x.tga (bucket 3), then ba.tga and ab.tga (bucket 20).
TEST_F(ResourceManagerTest, TexturesGetDeviceCopiesInBucketThenInsertionOrder)
{
    ResourceManager::SetReaders({ReadTextureFake, ReadMeshFake, ReadSoundFake});
    // Bare names resolve in the scratch directory, so the cache holds exactly these short names
    // and their buckets.
    std::filesystem::current_path(directory);
    Texture* textures[3] = {};
    const char* names[3] = {"ba.tga", "ab.tga", "x.tga"};  // buckets 20, 20, 3
    for (int i = 0; i < 3; ++i) {
        WriteFile(names[i], "T");
        ASSERT_EQ(ResourceManager::LoadTexture(names[i], &textures[i], 1, 1), ERROR_NONE);
    }
    // A texture that could not be read has nothing to copy; one whose reload failed keeps its
    // former picture, and that is copied.
    ResourceManager::SetReaders(ResourceManager::DefaultReaders());
    WriteFile("unread.tga", "T");
    Texture* unread = nullptr;
    EXPECT_NE(ResourceManager::LoadTexture("unread.tga", &unread, 1, 1), ERROR_NONE);
    ResourceManager::MakeResourceDirty("x.tga");
    Texture* kept = nullptr;
    EXPECT_NE(ResourceManager::LoadTexture("x.tga", &kept, 1, 1), ERROR_NONE);
    EXPECT_FALSE(textures[2]->pixels.empty());

    g_hookCalls.clear();
    ResourceManager::DeviceHooks hooks;
    hooks.createTexture = [](Renderer* renderer, Texture* texture) {
        texture->deviceTexture = renderer;
        g_hookCalls.emplace_back(texture->resourceName);
    };
    ResourceManager::SetDeviceHooks(hooks);
    // The renderer pointer is only an identity to compare against. The hook stores it and nothing
    // here dereferences it.
    Renderer* const renderer = reinterpret_cast<Renderer*>(&hooks);
    g_lines.clear();
    ResourceManager::CreateRendererTextures(renderer);
    // unread.tga is absent, and x.tga comes first even though its reload failed.
    EXPECT_EQ(g_hookCalls, (Lines{"x.tga", "ba.tga", "ab.tga"}));
    EXPECT_EQ(g_lines, (Lines{"Creating renderer specific textures...\n", "\t'x.tga'...\n", "\t'ba.tga'...\n",
                              "\t'ab.tga'...\n"}));
    EXPECT_EQ(textures[0]->deviceTexture, renderer);

    g_lines.clear();
    // Invalidation drops the device copies without any hook: afterwards each deviceTexture is
    // null.
    ResourceManager::InvalidateRendererTextures();
    EXPECT_EQ(g_lines, (Lines{"Invalidating renderer specific textures...\n"}));
    for (Texture* texture : textures) EXPECT_EQ(texture->deviceTexture, nullptr);
}

// Counts destructions of device data, so invalidation can be shown to free each one rather than
// just detach it.
int g_deviceDataDestroyed = 0;
class CountedDeviceData : public PrimitiveDeviceData {
public:
    ~CountedDeviceData() override { ++g_deviceDataDestroyed; }
};

TEST_F(ResourceManagerTest, PrimitiveInfosGetDeviceDataInCreationOrderAndLoseItOnInvalidation)
{
    PrimitiveInfo* first = ResourceManager::CreatePrimitiveInfo();
    PrimitiveInfo* second = ResourceManager::CreatePrimitiveInfo();
    // A freshly created info has no device data and no indices.
    EXPECT_EQ(first->deviceData, nullptr);
    EXPECT_EQ(first->indexCount, 0u);

    // Static so the hook lambda, which captures nothing, can reach it.
    static std::vector<PrimitiveInfo*> visited;
    visited.clear();
    ResourceManager::DeviceHooks hooks;
    hooks.createPrimitiveInfo = [](Renderer* /*renderer*/, PrimitiveInfo* info) {
        visited.push_back(info);
        info->deviceData = std::make_unique<CountedDeviceData>();
    };
    ResourceManager::SetDeviceHooks(hooks);
    g_lines.clear();
    ResourceManager::CreatePrimitiveInfos(nullptr);
    EXPECT_EQ(g_lines, (Lines{"Creating renderer specific primitive info...\n"}));
    // Infos created outside this test may also be visited, so only the last two are checked, in
    // creation order.
    ASSERT_GE(visited.size(), 2u);
    EXPECT_EQ(visited[visited.size() - 2], first);
    EXPECT_EQ(visited.back(), second);

    g_deviceDataDestroyed = 0;
    g_lines.clear();
    ResourceManager::InvalidatePrimitiveInfos();
    EXPECT_EQ(g_lines, (Lines{"Invalidating renderer specific primitive info...\n"}));
    // Every device data the hook created, these two and any others, is destroyed on invalidation.
    EXPECT_EQ(g_deviceDataDestroyed, static_cast<int>(visited.size()));
    EXPECT_EQ(second->deviceData, nullptr);
}

TEST_F(ResourceManagerTest, SoundsAreHandedToTheSoundManagerAndDropTheirBuffers)
{
    ResourceManager::SetReaders({ReadTextureFake, ReadMeshFake, ReadSoundFake});
    const std::string name = WriteFile("bell.wav", "RIFF");
    AudioResource* sound = nullptr;
    ASSERT_EQ(ResourceManager::LoadSound(name.c_str(), &sound), ERROR_NONE);

    ResourceManager::DeviceHooks hooks;
    hooks.createAudioResource = [](SoundManager* manager, AudioResource* resource) { resource->deviceBuffer = manager; };
    ResourceManager::SetDeviceHooks(hooks);
    // Only a marker that the hook stores; nothing dereferences it.
    SoundManager* const manager = reinterpret_cast<SoundManager*>(&hooks);
    g_lines.clear();
    ResourceManager::CreateAudioResources(manager);
    // Sounds outlive Cleanup, so those of other tests are handed over too.
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.front(), "Creating api specific audio resources...\n");
    EXPECT_NE(std::find(g_lines.begin(), g_lines.end(), "\t'" + name + "'...\n"), g_lines.end());
    EXPECT_EQ(sound->deviceBuffer, manager);

    g_lines.clear();
    ResourceManager::InvalidateAudioResources();
    EXPECT_EQ(g_lines, (Lines{"Invalidating api specific audio...\n"}));
    EXPECT_EQ(sound->deviceBuffer, nullptr);
}

// Cleanup empties the script cache, so loading the same name afterwards logs '(first load)' and
// reads the file again.
TEST_F(ResourceManagerTest, CleanupReleasesResourcesSoTheNextLoadReadsTheFile)
{
    CommandTree* menu = nullptr;
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &menu), ERROR_NONE);
    Material* material = ResourceManager::CreateMaterial();
    std::strcpy(material->name, "stone");
    // Passing a material returns a distinct new material that carries the source's name.
    Material* copy = ResourceManager::CreateMaterial(material);
    EXPECT_NE(copy, material);
    EXPECT_STREQ(copy->name, "stone");

    g_lines.clear();
    // The cleanup line is compared at LOG_LOW. The level goes back to LOG_MEDIUM before the
    // reload, so its lines match those in the other tests.
    Vek::Log::SetLevel(Vek::LOG_LOW);
    ResourceManager::Cleanup();
    EXPECT_EQ(g_lines, (Lines{"Cleaning up resources...\n"}));
    Vek::Log::SetLevel(Vek::LOG_MEDIUM);

    g_lines.clear();
    ASSERT_EQ(ResourceManager::LoadScript("menu.vek", &menu), ERROR_NONE);
    EXPECT_EQ(g_lines, (Lines{"Loading script resource 'menu.vek'...\n", "\t(first load)\n"}));
}

// An empty stack reports './'. Each push, and each pop that changes the current directory, logs
// the new current one. A pop on an empty stack logs nothing, so the four pops give only three
// lines.
TEST_F(ResourceManagerTest, ContentDirectoriesStackUp)
{
    EXPECT_STREQ(ResourceManager::CurrentContentDirectory(), "./");
    ResourceManager::AppendContentDirectory("levels");
    EXPECT_STREQ(ResourceManager::CurrentContentDirectory(), "levels") << "appending to nothing just pushes";
    ResourceManager::PopContentDirectory();

    ResourceManager::SetContentDirectory("data");
    ResourceManager::AppendContentDirectory("levels");
    EXPECT_STREQ(ResourceManager::CurrentContentDirectory(), "data/levels");
    ResourceManager::PopContentDirectory();
    EXPECT_STREQ(ResourceManager::CurrentContentDirectory(), "data");
    // The first pop empties the stack and logs ''. The second has nothing to pop and logs nothing.
    ResourceManager::PopContentDirectory();
    ResourceManager::PopContentDirectory();
    EXPECT_STREQ(ResourceManager::CurrentContentDirectory(), "./");
    EXPECT_EQ(g_lines, (Lines{"Content directory set to 'levels'\n", "Content directory set to ''\n",
                              "Content directory set to 'data'\n", "Content directory set to 'data/levels'\n",
                              "Content directory set to 'data'\n", "Content directory set to ''\n"}));

    // Directories are kept to 127 characters, and appending to a full one does not lengthen it.
    const std::string longName(200, 'd');
    ResourceManager::SetContentDirectory(longName.c_str());
    EXPECT_EQ(std::string(ResourceManager::CurrentContentDirectory()), longName.substr(0, 127));
    ResourceManager::AppendContentDirectory("levels");
    EXPECT_EQ(std::strlen(ResourceManager::CurrentContentDirectory()), 127u);
}

// A file opened for writing is named as given, relative to the working directory. The same name
// opened for reading is looked up under the content directory and reported as the joined path.
TEST_F(ResourceManagerTest, WritingIgnoresTheContentDirectory)
{
    ResourceManager::SetContentDirectory(directory.c_str());
    const std::string target = (directory / "out.bin").string();
    std::filesystem::current_path(directory);
    ContentFile file;
    const char* pathUsed = nullptr;
    ASSERT_EQ(ResourceManager::OpenContentFile(file, "out.bin", ContentFile::MODE_WRITE, &pathUsed), ERROR_NONE);
    EXPECT_STREQ(pathUsed, "out.bin");
    file.Close();
    ASSERT_EQ(ResourceManager::OpenContentFile(file, "out.bin", ContentFile::MODE_READ, &pathUsed), ERROR_NONE);
    EXPECT_EQ(std::string(pathUsed), target);
}

} // namespace
