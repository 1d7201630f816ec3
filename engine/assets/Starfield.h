#pragma once

#include "assets/StarDatabase.h"
#include <vek/ErrorCode.h>
#include <vek/Vector4.h>
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"
#include "world/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

class Material;
class Renderer;

// The world object "Starfield": a sky of stars read from a star database (LoadStars), one
// small textured quad per star on a sphere of radius 100 around the viewer, placed by right
// ascension and declination, sized by magnitude and tinted by spectral class. Everything is
// baked into one static triangle list drawn in the background bucket with the view's
// translation removed (LOCK_VIEW).
//
// Rules:
// - The material (ALPHABLEND only: additive, unlit, no depth, no fog) is made once.
// - Each activation, and each LoadStars before it reads, drops the stars there were: a
//   reused starfield and a failed load show nothing, and no primitive info is left behind.
// - The file is read with one bounded read. A count cut short is an invalid database; a
//   record cut short, out of range or not finite is a bad record: it is reported, reading
//   stops and the stars before it are used.
// - Stars whose quad would not be finite (script values beyond the floats) are left out.
// - Script properties (acting at the next LoadStars): size_scale, color_scale, mag_limit,
//   dec_limit (float), tint (colour). Commands: Material { ... }, LoadStars("file").
class Starfield : public Object {
public:
    static constexpr float kRadius = 100.0f;

    Starfield();
    ~Starfield() override;

    ObjectTypeInfo* GetTypeInfo() override { return &s_typeInfo; }
    void Activate(World* world, Container<Object*>* container, Object* creator) override;

    ERROR_CODE LoadStars(const char* file);

    std::uint32_t StarCount() const { return m_starCount; }
    Material* GetMaterial() const { return m_material; }
    // Null until a load keeps at least one star.
    const PrimitiveInfo* GetPrimitiveInfo() const { return m_stars.get(); }

    static ObjectTypeInfo s_typeInfo;
    static Object* Create();

protected:
    ERROR_CODE executeCommandTree(CommandTree* command) override;
    void drawThisObject(Renderer* renderer) override;

private:
    void releaseStars();
    void addProperties();
    bool kept(const StarDatabase::Star& star) const;
    VECTOR4 starColor(char spectralClass) const;
    // Writes star k's quad; false when it would not be finite.
    bool placeStar(const StarDatabase::Star& star, std::uint32_t k, const Renderer* renderer);
    void bake(const std::vector<StarDatabase::Star>& stars);

    Material* m_material = nullptr;  // owned by the material pool
    // The arrays come before the primitive info that points at them, so that the info
    // leaves the resource manager's list before they go.
    std::unique_ptr<VertexArray> m_vertices;
    std::vector<std::uint16_t> m_indices;
    OwnedPrimitiveInfo m_stars;
    std::uint32_t m_starCount = 0;
    float m_sizeScale = 1.0f;
    float m_colorScale = 1.0f;
    VECTOR4 m_tint{1.0f, 1.0f, 1.0f, 1.0f};
    float m_magLimit = 8.0f;
    float m_decLimit = 1.5707964f;
};
