// The ASC text side of MeshFileReader. Lines are split by the script tokenizer and read by
// token type alone: numbers are converted here, and nothing a script value could mean
// (prompts, host variables, colours) is ever looked at.
#include "assets/MasterMesh.h"
#include "assets/MeshFileReader.h"
#include "core/Error.h"
#include "script/Tokenizer.h"
#include "script/ValueReader.h"

#include <algorithm>
#include <cstring>

namespace {

// Longer lines are read as several.
constexpr std::size_t kMaxLineLength = 511;
// The shortest line that can define a face ("Face 0: A:0 B:1 C:2" and its line end): no
// file declares more faces than its bytes could hold.
constexpr std::size_t kMinFaceLineBytes = 20;
// Integer tokens saturate here, far beyond any count or number the reader accepts.
constexpr std::int64_t kIntegerCeiling = std::int64_t{1} << 40;

using TokenLink = Container<Token>;

std::int64_t IntegerValue(const char* text)
{
    const bool negative = *text == '-';
    if (negative) ++text;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = std::min(value * 10 + (*text - '0'), kIntegerCeiling);
    return negative ? -value : value;
}

// The index in letters of the first character of a word, or -1.
int MarkOf(const Token& token, const char* letters)
{
    if (token.type != TOKEN_WORD || token.text[0] == '\0') return -1;
    const char* found = std::strchr(letters, token.text[0]);
    return found != nullptr ? static_cast<int>(found - letters) : -1;
}

std::string Unquoted(const Token& token)
{
    const std::size_t length = std::strlen(token.text);
    if (length < 2) return {};
    return std::string(token.text + 1, length - 2);
}

bool IsWord(const Token& token, const char* text) { return token.type == TOKEN_WORD && std::strcmp(token.text, text) == 0; }

} // namespace

void MeshFileReader::readTextFile(const std::vector<std::uint8_t>& bytes)
{
    Tokenizer tokenizer;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t length = 0;
        while (position + length < bytes.size() && length < kMaxLineLength && text[position + length] != '\n') ++length;
        readTextLine(tokenizer, text + position, length);
        position += length;
        if (position < bytes.size() && text[position] == '\n') ++position;
    }
}

void MeshFileReader::readTextLine(Tokenizer& tokenizer, const char* line, std::size_t length)
{
    tokenizer.Tokenize(line, static_cast<int>(length));
    const TokenLink* first = tokenizer.FirstToken();
    if (first == nullptr || first->item.type != TOKEN_WORD) return;
    const char* kind = first->item.text;
    const TokenLink* rest = first->next;
    if (std::strcmp(kind, "Named") == 0) readNamedLine(rest);
    else if (std::strcmp(kind, "Tri-mesh") == 0) readTriMeshLine(rest);
    else if (std::strcmp(kind, "Vertex") == 0) readVertexLine(rest);
    else if (std::strcmp(kind, "Face") == 0) readFaceLine(rest);
    else if (std::strcmp(kind, "Material") == 0) readMaterialLine(rest);
    else if (std::strcmp(kind, "Smoothing") == 0) readSmoothingLine(rest);
    else if (std::strcmp(kind, "Direct") == 0) readDirectLine(rest);
    else if (std::strcmp(kind, "Position") == 0) readPositionLine(rest);
}

// A new object: the face and light of the last one are no longer current.
void MeshFileReader::readNamedLine(const TokenLink* token)
{
    m_currentFace = -1;
    m_currentLight = nullptr;
    for (; token != nullptr; token = token->next) {
        if (token->item.type == TOKEN_STRING) m_objectName = Unquoted(token->item).substr(0, 63);
    }
}

void MeshFileReader::readTriMeshLine(const TokenLink* token)
{
    startMesh();
    const char* word = "";
    for (; token != nullptr; token = token->next) {
        const Token& item = token->item;
        if (item.type == TOKEN_WORD) word = item.text;
        if (item.type != TOKEN_INTEGER) continue;
        const std::int64_t count = IntegerValue(item.text);
        if (std::strcmp(word, "Vertices") == 0) {
            if (count >= 0 && count <= kMaxVertices) setVertexCount(static_cast<std::uint32_t>(count));
            else BaseError(ERROR_FILE, "'%s': object '%s' declares %s vertices, more than %u", m_fileName.c_str(),
                           m_objectName.c_str(), item.text, kMaxVertices);
        } else if (std::strcmp(word, "Faces") == 0) {
            if (count >= 0 && static_cast<std::uint64_t>(count) <= m_fileSize / kMinFaceLineBytes)
                setFaceCount(static_cast<std::uint32_t>(count));
            else BaseError(ERROR_FILE, "'%s': object '%s' declares %s faces, more than the file holds",
                           m_fileName.c_str(), m_objectName.c_str(), item.text);
        }
    }
}

// The first integer is the vertex number; after a word beginning with X, Y, Z, U or V the
// next number is that component's value.
void MeshFileReader::readVertexLine(const TokenLink* token)
{
    std::int64_t number = -1;
    bool numbered = false;
    int component = -1;
    float values[5] = {};
    for (; token != nullptr; token = token->next) {
        const Token& item = token->item;
        if (item.type == TOKEN_WORD) component = MarkOf(item, "XYZUV");
        if (item.type == TOKEN_INTEGER && !numbered) {
            numbered = true;
            number = IntegerValue(item.text);
        } else if (item.type == TOKEN_INTEGER && component >= 0) {
            values[component] = static_cast<float>(IntegerValue(item.text));
            component = -1;
        } else if (item.type == TOKEN_FLOAT && component >= 0) {
            values[component] = TextToFloat(item.text);
            component = -1;
        }
    }
    if (!numbered || number < 0 || static_cast<std::uint64_t>(number) >= m_vertices.size()) return;
    VERTEX1& vertex = m_vertices[static_cast<std::size_t>(number)];
    vertex.position = {values[0], values[1], values[2]};
    vertex.u = values[3];
    vertex.v = values[4];
}

// The first integer is the face number; after A, B or C the next integer is that corner.
void MeshFileReader::readFaceLine(const TokenLink* token)
{
    std::int64_t number = -1;
    bool numbered = false;
    int corner = -1;
    std::int64_t corners[3] = {};
    for (; token != nullptr; token = token->next) {
        const Token& item = token->item;
        if (item.type == TOKEN_WORD) corner = item.text[1] == '\0' ? MarkOf(item, "ABC") : -1;
        if (item.type != TOKEN_INTEGER) continue;
        if (!numbered) {
            numbered = true;
            number = IntegerValue(item.text);
        } else if (corner >= 0) {
            corners[corner] = IntegerValue(item.text);
            corner = -1;
        }
    }
    m_currentFace = -1;
    const std::int64_t limit = kMaxVertices;
    for (const std::int64_t value : corners) {
        if (value < 0 || value >= limit) return;
    }
    if (!numbered || number < 0 || number >= limit) return;
    addFace(static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(corners[0]),
            static_cast<std::uint32_t>(corners[1]), static_cast<std::uint32_t>(corners[2]));
}

void MeshFileReader::readMaterialLine(const TokenLink* token)
{
    for (; token != nullptr; token = token->next) {
        if (token->item.type != TOKEN_STRING) continue;
        const int group = materialGroup(Unquoted(token->item).c_str());
        moveToMaterialGroup(m_currentFace, group);
    }
}

void MeshFileReader::readSmoothingLine(const TokenLink* token)
{
    for (; token != nullptr; token = token->next) {
        if (token->item.type != TOKEN_INTEGER) continue;
        const std::int64_t group = IntegerValue(token->item.text);
        if (group >= 0 && group < kSmoothingGroups) moveToSmoothingGroup(m_currentFace, static_cast<std::uint32_t>(group));
    }
}

void MeshFileReader::readDirectLine(const TokenLink* token)
{
    if (token != nullptr && IsWord(token->item, "light")) addMeshPoint({0.0f, 0.0f, 0.0f});
}

void MeshFileReader::readPositionLine(const TokenLink* token)
{
    int component = -1;
    float values[3] = {};
    for (; token != nullptr; token = token->next) {
        const Token& item = token->item;
        if (item.type == TOKEN_WORD) component = MarkOf(item, "XYZ");
        if (item.type == TOKEN_FLOAT && component >= 0) {
            values[component] = TextToFloat(item.text);
            component = -1;
        }
    }
    if (m_currentLight != nullptr) m_currentLight->position = {values[0], values[1], values[2]};
}
