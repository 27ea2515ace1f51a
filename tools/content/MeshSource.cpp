/*
 * Turns the text of a mesh file into a MeshSource, and a MeshSource into a runtime Mesh.
 * ParseMeshSource resets the output and passes the words of each line from ForEachSourceLine to a
 * MeshSourceReader. The reader checks each line against what earlier lines decided (header seen,
 * bones before vertices, whether vertices carry colors, the current submesh) and appends to the
 * shared MeshSource. Finish then runs the checks that need the whole file. LoadMeshSource reads a
 * file and delegates to the parser, and BuildMeshFromSource copies the parsed channels, submeshes,
 * weights and bind poses into a Mesh.
 */
#include "MeshSource.h"

#include "ContentSource.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Velto {

namespace {

// ReadBone refuses a bone once this many exist, so bone numbers run from 0 to 254.
constexpr int kMaxBones = 255;
// With at most 65535 vertices, every vertex number is in 0..65534.
constexpr size_t kMaxVertices = 65535;   // 16-bit indices
// ReadVertex looks for the optional color and weights starting at this word index.
constexpr size_t kVertexWords = 9;       // "vertex" and eight numbers

// Reads count numbers from words[first...] into out; false on a word that is
// not a finite number.
bool ParseNumbers(const std::vector<std::string>& words, size_t first, size_t count, float* out)
{
    // The caller must make sure words has at least first + count entries, because indices are not
    // checked here.
    for (size_t i = 0; i < count; ++i) {
        if (!ParseWholeFloat(words[first + i], out[i]))
            return false;
    }
    return true;
}

// The mesh under construction and what the lines so far decided.
class MeshSourceReader {
public:
    explicit MeshSourceReader(MeshSource& mesh) : m_Mesh(mesh) {}

    // Expects at least one word. It returns an empty string when the line is accepted, or else the
    // message for that line. Until the header has been accepted, every line is judged only as the
    // header.
    std::string Read(const std::vector<std::string>& words)
    {
        const std::string& key = words[0];
        if (!m_SawHeader) {
            if (key != "velto-mesh" || words.size() != 2 || words[1] != "1")
                return "a mesh file starts with 'velto-mesh 1'";
            m_SawHeader = true;
            return std::string();
        }
        if (key == "bone")
            return ReadBone(words);
        if (key == "vertex")
            return ReadVertex(words);
        // A submesh line with extra words falls through to the value-count message below.
        if (key == "submesh" && words.size() == 1)
            return StartSubMesh();
        if (key == "triangle")
            return ReadTriangle(words);
        // What is left: the header again, a submesh line with values, or a
        // word no mesh line starts with.
        if (key == "velto-mesh" || key == "submesh")
            return ValueCountProblem(words);
        return UnknownWordProblem(key);
    }

    // What only the whole file can tell; empty when it is complete.
    std::string Finish() const
    {
        // The header check comes first, so an empty file reports the missing header rather than
        // the missing vertex.
        if (!m_SawHeader)
            return "a mesh file starts with 'velto-mesh 1'";
        if (m_Mesh.positions.empty())
            return "the mesh has no vertex";
        if (m_Mesh.subMeshes.empty())
            return "the mesh has no triangle";
        // Only the last submesh can be empty here, because StartSubMesh will not open a new
        // submesh while the current one has no triangle.
        if (m_Mesh.subMeshes.back().empty())
            return "submesh " + std::to_string(m_Mesh.subMeshes.size() - 1) + " has no triangle";
        return std::string();
    }

private:
    std::string ReadBone(const std::vector<std::string>& words)
    {
        // Eighteen words: the key, the name, and the 16 matrix entries.
        if (words.size() != 18 || words[1].empty())
            return "a bone needs a name and the 16 numbers of its bind pose";
        // ReadVertex decides from boneNames whether weights are required. A bone arriving after
        // vertices would leave those earlier vertices without weights.
        if (!m_Mesh.positions.empty())
            return "bones come before the first vertex";
        if (m_Mesh.boneNames.size() >= kMaxBones)
            return "a mesh has at most " + std::to_string(kMaxBones) + " bones";
        if (std::find(m_Mesh.boneNames.begin(), m_Mesh.boneNames.end(), words[1]) != m_Mesh.boneNames.end())
            return "bone " + QuotedWord(words[1]) + " is named twice";
        float rows[16];
        if (!ParseNumbers(words, 2, 16, rows))
            return "a bind pose takes 16 finite numbers";
        Matrix4x4f pose;
        // The file lists entries row by row. For example, rows[6] goes to row 1, column 2.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column)
                pose.Get(row, column) = rows[row * 4 + column];
        }
        m_Mesh.boneNames.push_back(words[1]);
        m_Mesh.bindPoses.push_back(pose);
        return std::string();
    }

    std::string ReadVertex(const std::vector<std::string>& words)
    {
        // The key plus eight numbers is the minimum. Any extra words are color and then weights,
        // in that order.
        if (words.size() < kVertexWords)
            return "a vertex needs a position, a normal and a uv";
        if (m_Mesh.positions.size() >= kMaxVertices)
            return "a mesh has at most " + std::to_string(kMaxVertices) + " vertices";
        float numbers[8];
        if (!ParseNumbers(words, 1, 8, numbers))
            return "a vertex's position, normal and uv are finite numbers";
        size_t next = kVertexWords;
        bool hasColor = false;
        ColorRGBA32 color {};
        // The color keyword and its four numbers take five words, so next moves from 9 to 14.
        if (next < words.size() && words[next] == "color") {
            std::string error = ReadColor(words, next + 1, color);
            if (!error.empty())
                return error;
            hasColor = true;
            next += 5;
        }
        BoneInfluence influence;
        bool hasWeights = false;
        // Weights consume the rest of the line, which is why next jumps to the end.
        if (next < words.size() && words[next] == "weights") {
            if (m_Mesh.boneNames.empty())
                return "weights need bone lines";
            std::string error = ReadWeights(words, next + 1, influence);
            if (!error.empty())
                return error;
            hasWeights = true;
            next = words.size();
        }
        // A leftover word is refused here, such as an unknown word at index 9 or a word after the
        // color.
        if (next != words.size())
            return "cannot read " + QuotedWord(words[next]) + " of a vertex";
        // The first vertex decides whether the mesh has colors. Each later vertex must match it,
        // which keeps colors either empty or one per vertex.
        if (!m_Mesh.positions.empty() && hasColor != !m_Mesh.colors.empty())
            return "every vertex has a color or none does";
        if (!hasWeights && !m_Mesh.boneNames.empty())
            return "every vertex of a mesh with bones has weights";
        // Channels are appended only after every check has passed, so a refused line leaves the
        // mesh unchanged.
        m_Mesh.positions.emplace_back(numbers[0], numbers[1], numbers[2]);
        m_Mesh.normals.emplace_back(numbers[3], numbers[4], numbers[5]);
        m_Mesh.uv.emplace_back(numbers[6], numbers[7]);
        if (hasColor)
            m_Mesh.colors.push_back(color);
        if (hasWeights)
            m_Mesh.weights.push_back(influence);
        return std::string();
    }

    static std::string ReadColor(const std::vector<std::string>& words, size_t first, ColorRGBA32& outColor)
    {
        float channels[4];
        // The size test comes first because ParseNumbers does not check bounds.
        if (first + 4 > words.size() || !ParseNumbers(words, first, 4, channels))
            return "a vertex color takes four numbers from 0 to 1";
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            if (channels[i] < 0.0f || channels[i] > 1.0f)
                return "a vertex color takes four numbers from 0 to 1";
            // Example: 0.5 gives 127.5, and lround rounds that up to 128.
            bytes[i] = static_cast<uint8_t>(std::lround(channels[i] * 255.0f));
        }
        outColor = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return std::string();
    }

    // One to four pairs of a bone number and a weight above 0, each bone
    // once; stored heaviest first (the two-bone skinning takes the first two)
    // and scaled to sum to 1.
    std::string ReadWeights(const std::vector<std::string>& words, size_t first, BoneInfluence& outInfluence) const
    {
        // first is one past the "weights" word. For example, "weights 0 0.7 1 0.3" starting at
        // word 9 leaves 4 words after it, which is two pairs.
        const size_t pairs = (words.size() - first) / 2;
        if ((words.size() - first) % 2 != 0 || pairs < 1 || pairs > 4)
            return "weights take one to four pairs of a bone and a weight";
        std::pair<float, int32_t> entries[4];
        for (size_t i = 0; i < pairs; ++i) {
            int64_t bone = 0;
            float weight = 0.0f;
            // ReadVertex already refused weights when there are no bones, so the allowed range
            // here is 0 to the bone count minus one.
            if (!ParseWholeInteger(words[first + 2 * i], 0, static_cast<int64_t>(m_Mesh.boneNames.size()) - 1, bone))
                return QuotedWord(words[first + 2 * i]) + " is not a bone of this mesh (0 to " +
                       std::to_string(static_cast<int64_t>(m_Mesh.boneNames.size()) - 1) + ")";
            if (!ParseWholeFloat(words[first + 2 * i + 1], weight) || weight <= 0.0f)
                return "a weight is a number above 0";
            // Each bone is compared with the pairs read before it, which catches a bone listed
            // twice.
            for (size_t j = 0; j < i; ++j) {
                if (entries[j].second == bone)
                    return "bone " + words[first + 2 * i] + " is weighted twice";
            }
            entries[i] = {weight, static_cast<int32_t>(bone)};
        }
        // stable_sort keeps file order among equal weights, so on a tie the bone listed first
        // stays in front.
        std::stable_sort(entries, entries + pairs, [](const auto& a, const auto& b) { return a.first > b.first; });
        // Example: weights 3 and 1 sum to 4 and are stored as 0.75 and 0.25.
        const float sum = std::accumulate(entries, entries + pairs, 0.0f,
                                          [](float total, const auto& entry) { return total + entry.first; });
        // Each weight is finite on its own, but their sum can still overflow to infinity.
        if (!std::isfinite(sum))
            return "the weights' sum is not finite";
        // Slots past the last pair keep the values of a default BoneInfluence.
        outInfluence = BoneInfluence();
        for (size_t i = 0; i < pairs; ++i) {
            outInfluence.weight[i] = entries[i].first / sum;
            outInfluence.boneIndex[i] = entries[i].second;
        }
        return std::string();
    }

    // The first submesh line before any triangle only names submesh 0.
    std::string StartSubMesh()
    {
        // Triangles before the first submesh line belong to submesh 0, whether or not a submesh
        // line came first. Any later submesh line opens a new submesh, but only after the current
        // one has a triangle.
        if (m_SubMeshLineSeen || !m_Mesh.subMeshes.empty()) {
            // max keeps the reported number at 0 when no submesh exists yet. For example, two
            // submesh lines before any triangle report submesh 0.
            if (m_Mesh.subMeshes.empty() || m_Mesh.subMeshes.back().empty())
                return "submesh " + std::to_string(std::max<size_t>(m_Mesh.subMeshes.size(), 1) - 1) +
                       " has no triangle";
            m_Mesh.subMeshes.emplace_back();
        }
        m_SubMeshLineSeen = true;
        return std::string();
    }

    std::string ReadTriangle(const std::vector<std::string>& words)
    {
        if (words.size() != 4)
            return "a triangle needs three vertex numbers";
        int32_t corners[3];
        for (int i = 0; i < 3; ++i) {
            int64_t vertex = 0;
            // Only vertices already read are accepted. Before any vertex, the upper bound is -1.
            if (!ParseWholeInteger(words[i + 1], 0, static_cast<int64_t>(m_Mesh.positions.size()) - 1, vertex))
                return QuotedWord(words[i + 1]) + " is not an earlier vertex (0 to " +
                       std::to_string(static_cast<int64_t>(m_Mesh.positions.size()) - 1) + ")";
            corners[i] = static_cast<int32_t>(vertex);
        }
        // A triangle that comes before any submesh line creates submesh 0 here.
        if (m_Mesh.subMeshes.empty())
            m_Mesh.subMeshes.emplace_back();
        m_Mesh.subMeshes.back().insert(m_Mesh.subMeshes.back().end(), corners, corners + 3);
        return std::string();
    }

    MeshSource& m_Mesh;
    bool m_SawHeader = false;
    bool m_SubMeshLineSeen = false;
};

} // namespace

bool ParseMeshSource(std::string_view text, std::string_view name, MeshSource& outMesh,
                     std::vector<std::string>& outErrors)
{
    // Resetting first stops anything from an earlier parse into the same output from carrying
    // over.
    outMesh = MeshSource();
    MeshSourceReader reader(outMesh);
    int lastLine = 0;
    bool ok = ForEachSourceLine(text, name, outErrors, [&](const std::vector<std::string>& words, int line) {
        lastLine = line;
        return reader.Read(words);
    });
    // If the line pass reports failure, the whole-file checks are skipped.
    if (!ok)
        return false;
    const std::string error = reader.Finish();
    if (error.empty())
        return true;
    outErrors.push_back(std::string(name) + ":" + std::to_string(std::max(lastLine, 1)) + ": " + error);
    return false;
}

bool LoadMeshSource(const std::string& file, MeshSource& outMesh, std::vector<std::string>& outErrors)
{
    std::string text;
    std::string error;
    if (!ReadSourceFile(file, text, error)) {
        outErrors.push_back(error);
        return false;
    }
    // The file path also serves as the name shown in messages.
    return ParseMeshSource(text, file, outMesh, outErrors);
}

void BuildMeshFromSource(const MeshSource& source, Mesh& mesh)
{
    const int count = static_cast<int>(source.positions.size());
    mesh.Clear();
    // Every channel uses the position count. This relies on the parser's rule of one normal, uv,
    // color and weight per vertex.
    mesh.SetVertices(source.positions.data(), count);
    mesh.SetNormals(source.normals.data(), count);
    mesh.SetUv(source.uv.data(), count);
    if (!source.colors.empty())
        mesh.SetColors(source.colors.data(), count);
    // The submesh count is set before any submesh's triangles are assigned by index.
    mesh.SetSubMeshCount(static_cast<int>(source.subMeshes.size()));
    for (size_t i = 0; i < source.subMeshes.size(); ++i) {
        const std::vector<int32_t>& triangles = source.subMeshes[i];
        mesh.SetTrianglesOrStrip(triangles.data(), static_cast<int>(triangles.size()), static_cast<int>(i), false);
    }
    mesh.RecalculateBounds();
    if (!source.weights.empty())
        mesh.SetBoneWeights(source.weights.data(), count);
    // This is called even when there are no bones, with a count of 0.
    mesh.SetBindPoses(source.bindPoses.data(), static_cast<int>(source.bindPoses.size()));
}

} // namespace Velto
