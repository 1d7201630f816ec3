// Measures the scene graph's two hot paths on 4096 small objects spread over a 1000-unit
// cube with an octree of 512 leaf cells: the draw traversal against a narrow view frustum,
// and a short line test. Baselines in the same run test every object's sphere one by one
// (frustum planes; segment against sphere). Prints both times and the ratios.

#include "BenchSupport.h"

#include "core/Random.h"
#include "world/LineTests.h"
#include "world/Object.h"
#include "world/SceneNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int OBJECT_COUNT = 4096;
constexpr int REPETITIONS = 5;
constexpr int PASSES = 200;
constexpr float OBJECT_RADIUS = 2.0f;

class BenchObject : public Object {
public:
    void NeedsToBeDrawn() override { ++drawRequests; }
    int TestLine(const VECTOR3& start, const VECTOR3& end, VECTOR3* hit) override
    {
        return LineHitSphere(GetSceneNode()->GetWorldPosition(), OBJECT_RADIUS, start, end, hit);
    }
    long drawRequests = 0;
};

float Coordinate() { return Random::NextFraction() * 1000.0f - 500.0f; }

// Looking down +Z from z = -500 through a 10-degree wide square window.
FRUSTUM NarrowFrustum()
{
    return {{{0, 0, 1, 500}, {0, 0, -1, 500}, {1, 0, 0.09f, 45}, {-1, 0, 0.09f, 45}, {0, 1, 0.09f, 45},
             {0, -1, 0.09f, 45}}};
}

// Microseconds per pass.
template <typename Body>
double BestMicroseconds(Body body)
{
    const auto run = [&] { for (int pass = 0; pass < PASSES; ++pass) body(); };
    return bench::FastestNanoseconds(REPETITIONS, run) / (1e3 * PASSES);
}

bool SphereVisible(const FRUSTUM& frustum, const VECTOR3& centre)
{
    for (const VECTOR4& plane : frustum.planes) {
        if (PlaneValue(plane, centre) <= -OBJECT_RADIUS) return false;
    }
    return true;
}

} // namespace

int main()
{
    std::vector<std::unique_ptr<BenchObject>> objects;  // outlives the root, which releases their nodes
    SceneNode root;
    root.MakeWorldRoot();
    root.BuildOctree({-512, -512, -512}, {512, 512, 512}, 3, 3, 3);
    std::vector<VECTOR3> positions;
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        objects.push_back(std::make_unique<BenchObject>());
        SceneNode* node = root.AddChild(NODE_OBJECT, objects.back().get());
        node->SetVisBoundingType(BOUNDING_SPHERE);
        node->SetRadius(OBJECT_RADIUS);
        positions.push_back({Coordinate(), Coordinate(), Coordinate()});
        node->SetLocalPosition(positions.back());
        objects.back()->SetFlag(COLLIDABLE, 1);
        for (int level = 0; level < 4; ++level) node->UpdateCell();
    }

    const FRUSTUM frustum = NarrowFrustum();
    long visible = 0;
    const double plainCull = BestMicroseconds([&] {
        for (const VECTOR3& p : positions) visible += SphereVisible(frustum, p) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    });
    const double sceneCull = BestMicroseconds([&] { root.DrawTraversal(FRUSTUM_INTERSECT, frustum, 1); });

    CollisionTestInfo info;
    info.start = {-300, 10, 20};
    info.end = {-260, 14, 30};
    long hits = 0;
    const double plainLine = BestMicroseconds([&] {
        VECTOR3 point;
        for (const VECTOR3& p : positions) hits += LineHitSphere(p, OBJECT_RADIUS, info.start, info.end, &point);
        benchmark::DoNotOptimize(hits);
    });
    const double sceneLine = BestMicroseconds([&] {
        CollisionInfo hit;
        hits += root.TestLine(info, &hit);
        benchmark::DoNotOptimize(hits);
    });

    std::printf("%d objects, %u top cells\n", OBJECT_COUNT, root.CellCount());
    std::printf("cull, every sphere:      %9.2f us\n", plainCull);
    std::printf("cull, scene traversal:   %9.2f us (%.2f x every sphere)\n", sceneCull, sceneCull / plainCull);
    std::printf("line, every sphere:      %9.2f us\n", plainLine);
    std::printf("line, scene TestLine:    %9.2f us (%.2f x every sphere)\n", sceneLine, sceneLine / plainLine);
    return 0;
}
