// Builds a terrain from a small heightmap and settings taken from the input, then runs a line
// test with a segment from the input: the build must refuse or make a drawable mesh whose fast
// heights equal the plain ones, and no line test may read outside the mesh.

#include "assets/Texture.h"
#include "core/Log.h"
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "terrain/TerrainHeights.h"
#include "terrain/TerrainObject.h"
#include "world/SceneNode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    template <typename T>
    T Take()
    {
        T value{};
        const std::size_t count = std::min(sizeof value, m_size - m_at);
        std::memcpy(&value, m_data + m_at, count);
        m_at += count;
        return value;
    }
    std::uint8_t Byte(std::size_t index) const { return m_size == m_at ? 0 : m_data[m_at + index % (m_size - m_at)]; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// One terrain in a scene of its own, kept for the whole run (rebuilt by every input).
TerrainObject* SceneTerrain()
{
    static TerrainObject* terrain = [] {
        auto* root = new SceneNode();
        root->MakeWorldRoot();
        auto* object = new TerrainObject();
        root->AddChild(NODE_OBJECT, object);
        object->Activate(nullptr, nullptr, nullptr);
        return object;
    }();
    return terrain;
}

void CheckHeights(const Texture& map, const TerrainGrid& grid, float radius, float maxHeight)
{
    std::vector<float> plain;
    std::vector<float> fast;
    ComputeVertexHeightsPlain(map, grid, radius, maxHeight, plain);
    ComputeVertexHeights(map, grid, radius, maxHeight, fast);
    if (std::memcmp(plain.data(), fast.data(), plain.size() * sizeof(float)) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Vek::Log::SetLevel(Vek::LOG_FORCED);
    Input input(data, size);
    const std::uint32_t width = 1 + input.Take<std::uint8_t>() % 48;
    const std::uint32_t height = 1 + input.Take<std::uint8_t>() % 48;
    const int tesselation = input.Take<std::int8_t>() % 40;  // small grids keep the runs fast
    const float radius = input.Take<float>();
    const float maxHeight = input.Take<float>();
    VECTOR3 start{input.Take<float>(), input.Take<float>(), input.Take<float>()};
    VECTOR3 end{input.Take<float>(), input.Take<float>(), input.Take<float>()};
    const int uvTesselation0 = input.Take<std::int8_t>();
    const int uvTesselation1 = input.Take<std::int8_t>();

    Texture map(width, height);
    for (std::size_t k = 0; k < map.pixels.size(); ++k) map.pixels[k] = input.Byte(k / 4);

    TerrainObject* terrain = SceneTerrain();
    TerrainGrid grid;
    if (MakeTerrainGrid(width, height, tesselation, 100.0f, &grid) == ERROR_NONE)
        CheckHeights(map, grid, radius, maxHeight);

    TerrainMeshSettings settings;
    settings.tesselation = tesselation;
    settings.sampleRadius = radius;
    settings.maxHeight = maxHeight;
    settings.uvTesselation0 = uvTesselation0;
    settings.uvTesselation1 = uvTesselation1;
    terrain->SetMeshSettings(settings);
    if (terrain->BuildFromHeightmap(map) == ERROR_NONE && !IsDrawable(terrain->GetPrimitiveInfo())) std::abort();
    VECTOR3 hit;
    terrain->TestLine(start, end, &hit);
    return 0;
}
