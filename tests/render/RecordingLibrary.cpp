// The load hooks of libVekEngineRecording.so, the engine library of test builds: beside the
// engine it holds a fake WINDOW component, created at load, and the recording renderer
// backends "RECORDING", "RECORDING_FAILING" and "RECORDING_PICTURE", so that scripts run by
// vek can create a renderer without a display.

#include "FakeWindow.h"
#include "RecordingBackend.h"
#include "host/VekEngine.h"
#include "render/Renderer.h"

namespace {

__attribute__((constructor)) void CreateTestEngineOnLoad()
{
    VekEngine::CreateInstance();
    VekEngine* engine = VekEngine::Instance();
    engine->SetComponentFactory(WINDOW, CreateFakeWindow);
    Renderer::RegisterBackend("RECORDING", CreateEchoingRecordingBackend);
    Renderer::RegisterBackend("RECORDING_FAILING", CreateFailingRecordingBackend);
    Renderer::RegisterBackend("RECORDING_PICTURE", CreatePresentingRecordingBackend);
    engine->CreateComponent(WINDOW, nullptr);
}

__attribute__((destructor)) void DestroyTestEngineOnUnload() { VekEngine::DeleteInstance(); }

} // namespace
