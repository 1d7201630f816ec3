/*
 * Checks the sound manager by rendering its mix through the fixture's loopback device and
 * comparing the mean-square level of each ear, or by reading the OpenAL state of the voice a sound
 * plays on. Most tests create the manager, add Sound objects to the world by script and render
 * frames. Parameterized tables cover which side a sound is heard on, the audio range, a listener
 * that follows the camera, and the ways creating the manager can fail. Other tests cover distance
 * falloff, unplaced playback, voice sharing, voices for sounds loaded before the manager, and
 * rejection of degenerate listener and non-finite source values.
 */
#include "SoundFixture.h"

#include "assets/AudioResource.h"

namespace {

using sound_test::Levels;
using sound_test::SoundTest;

// The engine's +x is the listener's right when it faces +z with +y up.
struct SideCase {
    const char* name;
    float x, z;
    bool rightLouder;
};

class SoundSideTest : public SoundTest, public testing::WithParamInterface<SideCase> {};

TEST_P(SoundSideTest, IsHeardOnItsSide)
{
    const SideCase& c = GetParam();
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    AddSound(c.x, 0.0f, c.z);
    const Levels levels = Frame(manager);
    // A silent mix fails here, before the ratio check below could mislead.
    ASSERT_GT(levels.left + levels.right, 0.0);
    // The louder ear must carry over four times the other's mean square, a margin an evenly
    // centred sound cannot meet.
    if (c.rightLouder) EXPECT_GT(levels.right, 4.0 * levels.left);
    else EXPECT_GT(levels.left, 4.0 * levels.right);
}

// The fourth argument names each instance after its row, as in
// Sides/SoundSideTest.IsHeardOnItsSide/FrontRight.
INSTANTIATE_TEST_SUITE_P(Sides, SoundSideTest,
                         testing::Values(SideCase{"Right", 5.0f, 0.0f, true}, SideCase{"Left", -5.0f, 0.0f, false},
                                         SideCase{"FrontRight", 5.0f, 5.0f, true}, SideCase{"BehindLeft", -5.0f, -5.0f, false}),
                         [](const testing::TestParamInfo<SideCase>& p) { return p.param.name; });

// Inverse distance, clamped at the reference distance 1: twice as far, half the amplitude.
TEST_F(SoundTest, LevelFallsWithInverseDistance)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    Sound* sound = AddSound(0.0f, 0.0f, 2.0f);
    const Levels near = Frame(manager);
    sound->SetPosition({0.0f, 0.0f, 4.0f});
    Frame(manager, 1024);  // the gain settles
    const Levels far = Frame(manager);
    // Levels are mean squares, so the square root of their ratio is the amplitude ratio: 2 units
    // against 4 should give 2.
    EXPECT_NEAR(std::sqrt(near.left / far.left), 2.0, 0.05);
    EXPECT_NEAR(std::sqrt(near.right / far.right), 2.0, 0.05);
    sound->SetPosition({0.0f, 0.0f, 0.5f});
    Frame(manager, 1024);
    const Levels inside = Frame(manager);
    sound->SetPosition({0.0f, 0.0f, 1.0f});
    Frame(manager, 1024);
    const Levels atReference = Frame(manager);
    // Both 0.5 and 1 sit at or inside the reference distance, so the clamp makes their levels
    // equal.
    EXPECT_NEAR(inside.left / atReference.left, 1.0, 0.02);
}

// threeD FALSE: heard unplaced, the same in both ears, wherever the object stands.
TEST_F(SoundTest, ThreeDFalsePlaysCentred)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    // At x = 5 a placed sound would be far louder on the right. With threeD off, both ears must
    // match within 2%.
    AddSound(5.0f, 0.0f, 0.0f, "threeD = FALSE; LoadSound(\"tone.wav\");");
    const Levels centred = Frame(manager);
    ASSERT_GT(centred.left, 0.0);
    EXPECT_NEAR(centred.right / centred.left, 1.0, 0.02);
}

TEST_F(SoundTest, StereoFilesArePlacedToo)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    // The file's sound is all in its left channel; placed at the right it is heard there.
    AddSound(5.0f, 0.0f, 0.0f, "LoadSound(\"left.wav\");");
    const Levels levels = Frame(manager);
    EXPECT_GT(levels.right, 4.0 * levels.left);
}

TEST_F(SoundTest, APlayingSourceIsNotRestartedByLaterFrames)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    Sound* sound = AddSound(0.0f, 0.0f, 2.0f);
    // A restart on the second frame would bring the offset back near zero instead of advancing it
    // by about another 2000 frames. The 1900 thresholds leave slack.
    Frame(manager, 2000);
    ALint first = 0;
    alGetSourcei(DirectSoundManager::Voice(sound)->source, AL_SAMPLE_OFFSET, &first);
    Frame(manager, 2000);
    ALint second = 0;
    alGetSourcei(DirectSoundManager::Voice(sound)->source, AL_SAMPLE_OFFSET, &second);
    EXPECT_GE(first, 1900);
    EXPECT_GE(second, first + 1900);
}

TEST_F(SoundTest, ObjectsOfOneFileShareOneVoice)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    // Sounds cached by earlier tests have voices too.
    const unsigned before = manager->VoiceCount();
    Sound* first = AddSound(-5.0f, 0.0f, 0.0f);
    Sound* second = AddSound(5.0f, 0.0f, 0.0f);
    AddSound(0.0f, 0.0f, 5.0f, "LoadSound(\"other.wav\");");
    ASSERT_NE(first, second);
    EXPECT_EQ(first->GetAudio(), second->GetAudio());
    // Three objects but only two more voices: the two tone.wav objects share one audio resource
    // and its voice, and other.wav adds the second.
    EXPECT_EQ(manager->VoiceCount(), before + 2);
    EXPECT_EQ(DirectSoundManager::Voice(first), DirectSoundManager::Voice(second));
}

TEST_F(SoundTest, SoundsLoadedBeforeTheManagerGetTheirVoiceWhenItStarts)
{
    // There is no manager yet, so the loaded audio has samples but no device buffer; creating the
    // manager must then give it a voice.
    Sound* sound = AddSound(5.0f, 0.0f, 0.0f);
    ASSERT_NE(sound->GetAudio(), nullptr);
    EXPECT_EQ(sound->GetAudio()->deviceBuffer, nullptr);
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(DirectSoundManager::Voice(sound), nullptr);
    EXPECT_TRUE(Logged("Initializing DirectSound manager...\n"));
    EXPECT_TRUE(Logged("DirectSound manager initialized.\n"));
    engine->RemoveComponent(SOUNDMANAGER);
    // Removing the manager releases the device buffer but keeps the decoded samples in memory.
    EXPECT_EQ(sound->GetAudio()->deviceBuffer, nullptr);
    EXPECT_FALSE(sound->GetAudio()->sampleData.empty());
    EXPECT_TRUE(Logged("Shutting down DirectSound manager...\n"));
    EXPECT_TRUE(Logged("DirectSound manager shutdown.\n"));
    // Errors()[0] is streamed only when the check fails, that is, only when the list is not empty.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

struct RangeCase {
    const char* name;
    float range;
    bool played;
};

class SoundRangeTest : public SoundTest, public testing::WithParamInterface<RangeCase> {};

// The sound stands 10 units away; only a usable range that reaches it plays it.
TEST_P(SoundRangeTest, OnlySoundsWithinAudioRangeStart)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    manager->SetAudioRange(GetParam().range);
    Sound* sound = AddSound(0.0f, 0.0f, 10.0f);
    // A short render is enough for the manager's update to have started or skipped the source.
    Frame(manager, 100);
    ALint state = 0;
    alGetSourcei(DirectSoundManager::Voice(sound)->source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state == AL_PLAYING, GetParam().played);
}

// The sound is 10 units away, so 10.5 reaches it and 9.5 falls short. Zero, negative, NaN and
// infinite ranges all leave it stopped.
INSTANTIATE_TEST_SUITE_P(Ranges, SoundRangeTest,
                         testing::Values(RangeCase{"Reaches", 10.5f, true}, RangeCase{"Short", 9.5f, false},
                                         RangeCase{"Zero", 0.0f, false}, RangeCase{"Negative", -20.0f, false},
                                         RangeCase{"NotANumber", std::nanf(""), false},
                                         RangeCase{"Infinite", INFINITY, false}),
                         [](const testing::TestParamInfo<RangeCase>& p) { return p.param.name; });

TEST_F(SoundTest, ADegenerateListenerOrientationKeepsThePreviousOne)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    // Row 2 of the matrix is the front. The expected axes below show the scaled front (2, 0, 0)
    // stored as the unit vector (1, 0, 0).
    MATRIX44 facingRight(1.0f);
    facingRight.m[2][0] = 2.0f;  // front +x (scaled), top +y
    facingRight.m[2][2] = 0.0f;
    manager->SetListener({0.0f, 0.0f, 0.0f}, facingRight);
    manager->CommitSettings();
    // Each pass tries a front parallel to top, or a NaN front, together with a NaN position, then
    // an all-zero matrix. Every one must be ignored, leaving the committed +x orientation and the
    // origin.
    for (const float bad : {0.0f, std::nanf("")}) {
        MATRIX44 degenerate(1.0f);
        degenerate.m[2][0] = bad;
        degenerate.m[2][1] = 1.0f;  // front along top, or not a number
        degenerate.m[2][2] = 0.0f;
        manager->SetListener({std::nanf(""), 0.0f, 0.0f}, degenerate);
        manager->SetListener({0.0f, 0.0f, 0.0f}, MATRIX44(0.0f));
        manager->CommitSettings();
        ALfloat axes[6] = {};
        alGetListenerfv(AL_ORIENTATION, axes);
        // OpenAL lists the 'at' vector first, then the 'up' vector.
        const ALfloat expected[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(axes[i], expected[i]) << i;
        ALfloat position[3] = {};
        alGetListenerfv(AL_POSITION, position);
        EXPECT_EQ(position[0], 0.0f);
    }
}

TEST_F(SoundTest, ANonFinitePositionKeepsTheLastGoodOne)
{
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    Sound* sound = AddSound(3.0f, 0.0f, 4.0f);
    Frame(manager, 10);
    // Once a finite position has been sent, a position with NaN or infinite coordinates is dropped
    // as a whole.
    sound->SetPosition({std::nanf(""), 0.0f, INFINITY});
    Frame(manager, 10);
    ALfloat position[3] = {};
    alGetSource3f(DirectSoundManager::Voice(sound)->source, AL_POSITION, &position[0], &position[1], &position[2]);
    // The engine position (3, 0, 4) reaches OpenAL as (3, 0, -4): z changes sign and x is kept.
    EXPECT_EQ(position[0], 3.0f);
    EXPECT_EQ(position[2], -4.0f);
}

// The listener stands at the camera's eye and faces where it faces: a sound at x = 5 is on
// the right of an eye at the origin, on the left of one at x = 10 facing +z, and on the right
// again once that eye turns round; with use_camera off the listener stays at the origin.
struct CameraCase {
    const char* name;
    bool useCamera;
    float turn;  // the camera host's turn about +y, in radians
    bool rightLouder;
};

class SoundCameraTest : public SoundTest, public testing::WithParamInterface<CameraCase> {};

TEST_P(SoundCameraTest, TheListenerFollowsTheCamera)
{
    const CameraCase& c = GetParam();
    DirectSoundManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    // Creates a camera component; the script then adds a plain Object to carry it.
    ASSERT_NE(engine->CreateComponent(CAMERA, nullptr), nullptr);
    Script(std::string("GetComponent(SOUNDMANAGER) { use_camera = ") + (c.useCamera ? "TRUE" : "FALSE") +
           "; } GetComponent(WORLD) { AllowObjectType(Object); AddObject(Object); }");
    // The object just added is the last one found, since the world appends new objects. A sphere
    // of radius 1e30 at the origin catches every object of that type.
    LinkedList<Object*> objects(&World::ObjectListPool());
    World::Get()->GetObjectsInSphere(&objects, 0, Object::s_typeInfo.typeBit, VECTOR3_ZERO, 1e30f);
    ASSERT_NE(objects.Last(), nullptr);
    Object* host = objects.Last()->item;
    // The host is turned, then placed at x = 10, so the sound at x = 5 lies between it and the
    // origin.
    host->SetTransform(RotationAboutAxis(VECTOR3(0.0f, 1.0f, 0.0f), c.turn));
    host->SetPosition(VECTOR3(10.0f, 0.0f, 0.0f));
    host->TakeCameraControl();
    AddSound(5.0f, 0.0f, 0.0f);
    Frame(manager, 1024);  // the placement settles
    const Levels levels = Frame(manager);
    ASSERT_GT(levels.left + levels.right, 0.0);
    if (c.rightLouder) EXPECT_GT(levels.right, 4.0 * levels.left);
    else EXPECT_GT(levels.left, 4.0 * levels.right);
}

INSTANTIATE_TEST_SUITE_P(Listener, SoundCameraTest,
                         testing::Values(CameraCase{"AtTheEye", true, 0.0f, false},
                                         CameraCase{"TurnedRound", true, 3.14159265f, true},
                                         CameraCase{"CameraNotUsed", false, 0.0f, true}),
                         [](const testing::TestParamInfo<CameraCase>& p) { return p.param.name; });

struct FailureCase {
    const char* name;
    bool window;
    bool deviceOpens;
    // Pasted into the script as the component's argument.
    const char* backend;
    const char* error;
};

class SoundFailureTest : public SoundTest, public testing::WithParamInterface<FailureCase> {};

// Without a device, a window or a known backend there is no manager, and nothing else
// breaks: sounds still load, the world still runs.
TEST_P(SoundFailureTest, NoManagerAndOneMessage)
{
    const FailureCase& c = GetParam();
    if (!c.window) engine->RemoveComponent(WINDOW);
    // Replaces the loopback opener with one that always fails. TearDown resets the opener for
    // later tests.
    if (!c.deviceOpens) DirectSoundManager::SetDeviceOpener([](std::vector<ALCint>*) -> ALCdevice* { return nullptr; });
    // Drops the setup log so that only lines from creating the manager are counted.
    Log().clear();
    Script(std::string("CreateComponent(SOUNDMANAGER, ") + c.backend + ");");
    EXPECT_EQ(VekEngine::GetComponent(SOUNDMANAGER), nullptr);
    ASSERT_EQ(Errors().size(), 2u);
    // Error lines carry two spaces after "ERROR:". Each failure gives its own line, followed by
    // the generic creation failure.
    EXPECT_EQ(Errors()[0], std::string("*** ERROR:  ") + c.error + "\n");
    EXPECT_EQ(Errors()[1], "*** ERROR:  Creating SOUNDMANAGER component failed\n");
    Sound* sound = AddSound(1.0f, 0.0f, 0.0f);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->GetAudio(), nullptr);
    EXPECT_EQ(sound->GetAudio()->deviceBuffer, nullptr);
    engine->Update(0.1f);
    // A frame of the world without a manager must add no further error lines.
    EXPECT_EQ(Errors().size(), 2u);
}

// The lowercase "directsound" of NoWindow gets as far as the window check, so the backend name is
// matched regardless of case. An unknown name is echoed back in quotes.
INSTANTIATE_TEST_SUITE_P(Failures, SoundFailureTest,
                         testing::Values(FailureCase{"NoDevice", true, false, "DIRECTSOUND", "DirectSoundCreate8 failed"},
                                         FailureCase{"NoWindow", false, true, "directsound",
                                                     "a window is required to setup DirectSound"},
                                         FailureCase{"UnknownApi", true, true, "OPENSL",
                                                     "'OPENSL' unknown sound api type"}),
                         [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST_F(SoundTest, LoadSoundTakesOneFileName)
{
    // A number where the file name belongs logs an invalid argument and leaves the sound without
    // audio.
    Sound* sound = AddSound(0.0f, 0.0f, 0.0f, "LoadSound(3);");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetAudio(), nullptr);
    EXPECT_TRUE(Logged("*** ERROR: invalid argument 'LoadSound'\n"));
    Log().clear();
    // A file that fails to load does not stop the block: looping is still set, and threeD keeps
    // its default of true.
    Script("GetComponent(WORLD) { AddObject(Sound) { LoadSound(\"missing.wav\"); looping = TRUE; } }");
    EXPECT_EQ(Newest()->GetAudio(), nullptr);
    EXPECT_TRUE(Newest()->IsLooping());
    EXPECT_TRUE(Newest()->IsThreeD());
}

} // namespace
