// A host written from the interface table alone: it declares the 22 operations and the
// 160-byte value record itself and includes nothing of the engine.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The interface types have external linkage on purpose: in an anonymous namespace the
// compiler may conclude that no class implements them and devirtualise every call.
namespace minimal_host {

// Laid out field by field like the engine's value record, because the host reads it through
// GetVariable's pointer and hands it to SetVariable by reference.
struct HostValue {
    int kind;
    int intValue;
    float floatValue;
    float vector[4];
    char text[128];
    int argIndex;
};
// 4 + 4 + 4 + 16 + 128 + 4 bytes, all four-byte aligned, so no padding is added and the record is
// exactly 160 bytes.
static_assert(sizeof(HostValue) == 160);

struct HostVector3 {
    float x, y, z;
};
struct HostVector4 {
    float x, y, z, w;
};

// Calls through the returned pointer go by each virtual function's slot position, so these
// declarations must keep the library's order and count; a swapped pair would silently call the
// wrong operation.
class HostEngine {
public:
    virtual void WindowResized(int width, int height) = 0;
    virtual void Quit(int requested) = 0;
    virtual int Update(float seconds) = 0;
    virtual int Tick() = 0;
    virtual void Draw(void* renderer) = 0;
    virtual void Activate(int active) = 0;
    virtual void* CreateComponent(int type, void* param) = 0;
    virtual void RemoveComponent(int type) = 0;
    virtual void SetContentDirectory(const char* directory) = 0;
    virtual int RunScript(const char* file) = 0;
    virtual int ExecuteScript(const char* text) = 0;
    virtual void SetVariableFloat(int index, float value) = 0;
    virtual void SetVariableInt(int index, int value) = 0;
    virtual void SetVariableString(int index, const char* text) = 0;
    virtual void SetVariableVector4(int index, const HostVector4& value) = 0;
    virtual void SetVariableVector3(int index, const HostVector3& value) = 0;
    virtual void SetVariable(int index, const HostValue& value) = 0;
    virtual HostValue* GetVariable(int index) = 0;
    virtual void RegisterObjectType(const char* name, void* type) = 0;
    virtual void SetLogCallback(void (*callback)(const char*)) = 0;
    virtual void SetProgressCallback(void (*callback)(float)) = 0;
    virtual int GetAutoFeatureScaling() = 0;

protected:
    // Protected and non-virtual: the host can never delete the engine through this pointer, and
    // the table gains no destructor slots that would shift the others.
    ~HostEngine() = default;
};

} // namespace minimal_host

namespace {

using namespace minimal_host;

std::string g_log;
void Collect(const char* text) { g_log += text; }

TEST(MinimalHost, DrivesTheLibraryThroughTheInterfaceTableAlone)
{
    void* library = dlopen(VEK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto getInstance = reinterpret_cast<HostEngine* (*)()>(dlsym(library, "GetVekInstance"));
    ASSERT_NE(getInstance, nullptr);
    HostEngine* engine = getInstance();
    ASSERT_NE(engine, nullptr);

    engine->SetLogCallback(Collect);
    engine->SetVariableVector4(3, HostVector4{1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_EQ(engine->GetVariable(3)->kind, 4);
    EXPECT_EQ(engine->GetVariable(3)->vector[3], 4.0f);

    HostValue value{};
    value.kind = 1;
    // Only kind, text and argIndex are set; every other field stays zero from the value
    // initialisation above.
    value.argIndex = -1;
    std::strcpy(value.text, "from the host");
    engine->SetVariable(4, value);
    EXPECT_STREQ(engine->GetVariable(4)->text, "from the host");

    // A single script copies variable 4's text into variable 2 with ARG and switches on automatic
    // feature scaling, which the host then reads back.
    EXPECT_EQ(engine->ExecuteScript("Engine() { ARG(2, ARG(4)) AutoFeatureScaling(yes) SetLogLevel(LOG_LOW) }"), 0);
    EXPECT_STREQ(engine->GetVariable(2)->text, "from the host");
    EXPECT_EQ(engine->GetAutoFeatureScaling(), 1);
    // An unknown command returns 4, and its syntax error reaches the collected log.
    EXPECT_EQ(engine->ExecuteScript("Nonsense()"), 4);
    EXPECT_EQ(engine->Update(0.5f), 0);  // the first Tick below adds a frame of 0 seconds
    engine->Quit(0);
    EXPECT_EQ(engine->Tick(), 3);

    // Closed before the log is inspected: g_log belongs to the test, so its text stays readable
    // after the library is gone.
    dlclose(library);
    EXPECT_NE(g_log.find("*** ERROR: syntax error 'Nonsense'\n"), std::string::npos) << g_log;
    // Two frames over 0.50 seconds give the reported average of 4.00 frames per second.
    EXPECT_NE(g_log.find("\n2 frames in 0.50 seconds (Average FPS: 4.00)\n"), std::string::npos) << g_log;
}

} // namespace
