// Materials and their layers configured by script commands, and drawn by the renderer.

#include "RendererFixture.h"

#include "assets/Texture.h"
#include "render/Material.h"
#include "render/PrimitiveInfo.h"
#include "render/VertexArray.h"

#include <cstdio>
#include <filesystem>

namespace {

// Each test gets its own content directory holding wall.bmp, named by process id.
class MaterialTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        directory = std::filesystem::temp_directory_path() / ("vek_material_" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
        WriteBmp("wall.bmp");
        // The directory is pushed as the content directory, and TearDown pops it.
        ResourceManager::SetContentDirectory(directory.c_str());
    }
    void TearDown() override
    {
        // The renderer fixture is torn down before the content directory is popped and deleted.
        RendererTest::TearDown();
        ResourceManager::PopContentDirectory();
        std::filesystem::remove_all(directory);
    }
    // A 2 x 2 24-bit picture.
    void WriteBmp(const char* name) const
    {
        const unsigned char header[54] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                          2,   0,   0,  0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
        // The pixel data is all zero.
        const unsigned char pixels[16] = {};
        std::FILE* file = std::fopen((directory / name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(header, 1, sizeof header, file);
        std::fwrite(pixels, 1, sizeof pixels, file);
        std::fclose(file);
    }

    std::filesystem::path directory;
};

TEST_F(MaterialTest, ANewMaterialDrawsLitDepthTestedAndUntextured)
{
    Material* material = Material::CreateMaterial();
    // The defaults are flags 0x0F, source blend ONE, shininess 100, specular alpha 1, no textures
    // and mipmaps on.
    EXPECT_EQ(material->renderFlags, 0x0Fu);
    EXPECT_EQ(material->sourceBlend, BlendModes::ONE);
    EXPECT_EQ(material->shininess, 100.0f);
    EXPECT_EQ(material->specular.w, 1.0f);
    EXPECT_EQ(material->layers[0].texture, nullptr);
    EXPECT_EQ(material->layers[1].mipmaps, 1u);
    // Each CreateMaterial takes the next id, so the following material gets id + 1.
    EXPECT_EQ(Material::CreateMaterial()->id, material->id + 1);
}

TEST_F(MaterialTest, ResetKeepsTheIdAndDropsPassesTexturesAndSettings)
{
    Material* material = Material::CreateMaterial();
    const std::uint32_t id = material->id;
    // Builds up state for Reset to drop: a texture, a flag, blend modes, shininess and one pass.
    Run(*material, "M() { Layer(0) { SetTexture(\"wall.bmp\") } SetRenderProperty(ALPHABLEND, TRUE) "
                   "SetBlendModes(SRCALPHA, INVSRCALPHA) shininess = 3.0; AddPass() { } }");
    ASSERT_NE(material->layers[0].texture, nullptr);
    ASSERT_EQ(material->PassCount(), 1);

    material->Reset();
    EXPECT_EQ(material->id, id);
    // Reset restores every default checked in the previous test, keeping only the id.
    EXPECT_EQ(material->PassCount(), 0);
    EXPECT_EQ(material->layers[0].texture, nullptr);
    EXPECT_EQ(material->renderFlags, 0x0Fu);
    EXPECT_EQ(material->sourceBlend, BlendModes::ONE);
    EXPECT_EQ(material->destinationBlend, BlendModes::ONE);
    EXPECT_EQ(material->shininess, 100.0f);
    EXPECT_EQ(Material::CreateMaterial()->id, id + 2);  // the reset took no id of its own
}

TEST_F(MaterialTest, CommandsSetFlagsBlendingAndColours)
{
    Material* material = Material::CreateMaterial();
    Run(*material, "M() { SetRenderProperty(ALPHABLEND, TRUE) SetRenderProperty(LIGHTING, FALSE) "
                   "SetBlendModes(SRCALPHA, INVSRCALPHA) diffuse = COLOR(0.5, 0.25, 0); shininess = 7.5; }");
    // Turning ALPHABLEND on and LIGHTING off turns the 0x0F default into 0x2E.
    EXPECT_EQ(material->renderFlags, 0x2Eu);
    EXPECT_EQ(material->sourceBlend, BlendModes::SRCALPHA);
    EXPECT_EQ(material->destinationBlend, BlendModes::INVSRCALPHA);
    EXPECT_EQ(material->diffuse.y, 0.25f);
    EXPECT_EQ(material->shininess, 7.5f);

    // With an unknown second name, SetBlendModes still sets the first mode and uses ONE for the
    // second. The one-argument form, SHINY and layer 2 are rejected.
    Run(*material, "M() { SetBlendModes(SRCCOLOR, NOPE) SetBlendModes(ONE) SetRenderProperty(SHINY, TRUE) "
                   "Layer(2) { NoMipmaps() } }");
    EXPECT_EQ(material->sourceBlend, BlendModes::SRCCOLOR);
    EXPECT_EQ(material->destinationBlend, BlendModes::ONE);  // the unknown name gives ONE
    // Layer 2 is rejected, so its NoMipmaps changes no layer, and layer 1 keeps mipmaps at 1.
    EXPECT_EQ(material->layers[1].mipmaps, 1u);
    const std::string log = LogText();
    for (const char* text : {"Unknown blend mode: 'NOPE'", "invalid argument SetBlendModes",
                             "invalid argument SetRenderProperty: 'SHINY'", "invalid argument material layer 2"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

TEST_F(MaterialTest, LayerCommandsNeedATextureFirst)
{
    Material* material = Material::CreateMaterial();
    // With no texture on layer 0, each of these commands is logged as ignored; Animate is not
    // checked.
    Run(*material, "M() { Layer(0) { SetColorOp(ADD) SetAlphaOp(ADD) SetTextureProperty(CLAMPUV, TRUE) "
                   "Translate(1, 2) Scale(1, 2) Animate(4) } }");
    const std::string log = LogText();
    for (const char* text : {"SetColorOp: 'ADD' ignored - no texture specified yet",
                             "SetAlphaOp: 'ADD' ignored - no texture specified yet",
                             "SetTextureProperty: 'CLAMPUV' ignored - no texture specified yet",
                             "'Translate' ignored - no texture specified yet", "'Scale' ignored - no texture specified yet"})
        EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
}

TEST_F(MaterialTest, LayersShareTheTexturesTheyLoad)
{
    Material* first = Material::CreateMaterial();
    Material* second = Material::CreateMaterial();
    // The first material loads wall.bmp twice, and the second loads it again.
    Run(*first, "M() { Layer(0) { SetTexture(\"wall.bmp\") SetColorOp(ADD) } Layer(1) { NoMipmaps() "
                "SetFixedSizeTexture(\"wall.bmp\") } }");
    Run(*second, "M() { Layer(1) { SetTexture(\"wall.bmp\") SetTextureProperty(CLAMPUV, TRUE) SetColorOp(WHAT) "
                 "SetTexture(5) } }");
    ASSERT_NE(first->layers[0].texture, nullptr);
    // Loading the same file returns the same texture object.
    EXPECT_EQ(first->layers[0].texture, second->layers[1].texture);
    // Because the texture is shared, settings made through either material show on it: ADD from
    // the first and CLAMPUV from the second.
    EXPECT_EQ(first->layers[0].texture->colorOperation, 3u);
    EXPECT_NE(first->layers[0].texture->propertyFlags & Texture::CLAMPUV, 0u);
    const std::string log = LogText();
    // The unknown WHAT and the numeric SetTexture(5) are both rejected.
    EXPECT_NE(log.find("invalid argument SetColorOp"), std::string::npos) << log;
    EXPECT_NE(log.find("invalid argument 'SetTexture'"), std::string::npos) << log;
}

TEST_F(MaterialTest, ACloneCopiesFieldsSharesTexturesAndClonesPasses)
{
    Material* source = Material::CreateMaterial();
    // The name is a fixed-size char array, so snprintf bounds the copy.
    std::snprintf(source->name, sizeof source->name, "%s", "stone");
    Run(*source, "M() { Layer(0) { SetTexture(\"wall.bmp\") } SetRenderProperty(FOG, FALSE) emissive = COLOR(1, 0, 0); "
                 "AddPass() { SetBlendModes(ZERO, SRCCOLOR) } }");
    Material* clone = Material::CloneMaterial(source);
    // The clone keeps the source's id rather than taking a new one.
    EXPECT_EQ(clone->id, source->id);
    EXPECT_STREQ(clone->name, "stone");
    EXPECT_EQ(clone->renderFlags, source->renderFlags);
    EXPECT_EQ(clone->emissive.x, 1.0f);
    EXPECT_EQ(clone->layers[0].texture, source->layers[0].texture);
    ASSERT_EQ(clone->PassCount(), 1);
    // The pass is a separate object with the same blend settings.
    EXPECT_NE(clone->Pass(0), source->Pass(0));
    EXPECT_EQ(clone->Pass(0)->destinationBlend, BlendModes::SRCCOLOR);
    // The clone's properties write the clone's own fields.
    Run(*clone, "M() { shininess = 3; }");
    EXPECT_EQ(clone->shininess, 3.0f);
    EXPECT_EQ(source->shininess, 100.0f);
}

TEST_F(MaterialTest, ApplyingBindsLayerTexturesAndStageStates)
{
    Renderer* renderer = CreateRenderer();
    Material* material = Material::CreateMaterial();
    // Scale with FUNC(0, 0, 0, 2) on both axes is expected to yield the texture transform 2 2 0 0
    // on stage 1.
    Run(*material, "M() { Layer(1) { SetTexture(\"wall.bmp\") Scale(FUNC(0, 0, 0, 2), FUNC(0, 0, 0, 2)) } }");
    // Discards the earlier calls, so only this apply is examined.
    Recorder(renderer).TakeCalls();
    renderer->ApplyMaterial(material);
    // Keeps only the binding, texture and colour-op calls from the recording.
    const std::vector<std::string> calls = Only(Recorder(renderer).TakeCalls(), {"bind", "SetTexture", "setColorOp"});
    // The stage already modulates with filtering: only the binding changes.
    ASSERT_EQ(calls.size(), 2u) << testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "SetTextureTransform(1, 2 2 0 0)");
    EXPECT_EQ(calls[1].rfind("bindTexture(1, ", 0), 0u);
    EXPECT_NE(calls[1].find("wall.bmp"), std::string::npos);
    // A single apply counts one texture change and one material change.
    EXPECT_EQ(renderer->Statistic(STAT_TEXTURE_CHANGES), 1u);
    EXPECT_EQ(renderer->Statistic(STAT_MATERIAL_CHANGES), 1u);
    // Bound again: only the texture matrix is loaded again.
    renderer->ApplyMaterial(material);
    EXPECT_EQ(Only(Recorder(renderer).TakeCalls(), {"bind", "SetTexture", "setColorOp"}),
              (std::vector<std::string>{"SetTextureTransform(1, 2 2 0 0)"}));
}

} // namespace
