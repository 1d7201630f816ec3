// Measures the world's update pass over pooled objects against a plain loop over a vector of
// the same objects. Two worlds: every object wants updates (the pass should cost about what
// the plain loop costs), and one object in ten wants updates (the pass stops where the
// objects that do not want updates begin, while the plain loop checks every object).
// Prints nanoseconds per object and frame and the ratios to the baselines of the same run.

#include "BenchSupport.h"

#include "core/Log.h"
#include "world/Object.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int OBJECTS = 10'000;
constexpr int FRAMES = 200;
constexpr int REPETITIONS = 5;
constexpr float FRAME_SECONDS = 0.016f;

template <typename Body>
double BestNanosecondsPerObject(Body body)
{
    const auto run = [&] { for (int frame = 0; frame < FRAMES; ++frame) body(); };
    return bench::FastestNanoseconds(REPETITIONS, run) / (static_cast<double>(FRAMES) * OBJECTS);
}

// A world of OBJECTS plain objects, of which every updateEvery-th keeps wanting updates;
// objects also lists them all for the baseline.
void Populate(World& world, int updateEvery, std::vector<Object*>& objects)
{
    world.Repository().AllowObjectType(&Object::s_typeInfo, -1);
    for (int i = 0; i < OBJECTS; ++i) {
        Object* object = world.AddObject(0, nullptr);
        if (i % updateEvery != 0) object->SetFlag(REQUIRES_UPDATE, 0);
        objects.push_back(object);
    }
    world.Update(FRAME_SECONDS);  // every object's first update
}

void Report(const char* name, double pass, double baseline)
{
    std::printf("%-28s world pass %7.2f ns/object, plain loop %7.2f ns/object (%.2f x plain loop)\n", name, pass,
                baseline, pass / baseline);
}

void Measure(const char* name, int updateEvery)
{
    World world;
    std::vector<Object*> objects;
    Populate(world, updateEvery, objects);
    const double pass = BestNanosecondsPerObject([&] { world.Update(FRAME_SECONDS); });
    const double baseline = BestNanosecondsPerObject([&] {
        for (Object* object : objects) {
            if (object->HasFlag(REQUIRES_UPDATE)) object->Update(FRAME_SECONDS);
        }
        benchmark::ClobberMemory();
    });
    Report(name, pass, baseline);
}

} // namespace

int main()
{
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    Measure("all objects updating:", 1);
    Measure("one object in ten updating:", 10);
    return 0;
}
