#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velto {

class ChannelAssigns;
class GpuProgramParams;

enum GpuProgramType : int32_t {
    kGpuProgramNone = -1,
    kGpuProgramGLES20 = 2,   // OpenGL ES 2.0 GLSL (vertex and fragment stage in one)
};

// A program made from one program text of a shader, shared by every shader
// with the same text through the program cache (CreateGpuProgram) and
// reference counted: each user calls Release once. Main thread.
class GpuProgram {
public:
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual GpuProgram* GetProgramObject() = 0;
    virtual const ChannelAssigns* GetChannelAssigns() const { return nullptr; }
    virtual const GpuProgramParams* GetParams() const { return nullptr; }

    bool IsSupported() const { return !m_NotSupported; }
    int GetType() const { return m_Type; }
    int GetReferenceCount() const { return m_RefCount; }
    // Drops one reference; the last one removes the program from the cache and
    // destroys it.
    void Release();

protected:
    explicit GpuProgram(int type)
        : m_Type(type)
    {
    }
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

private:
    friend GpuProgram* CreateGpuProgram(const std::string& text, std::vector<std::string>& outErrors);

    int m_RefCount = 1;
    // Key of the program's cache entry (owned by the cache); null when none.
    const std::string* m_CacheKey = nullptr;
    int m_Type;
    bool m_NotSupported = false;
};

// Base of the GL programs: the program text and one GL program per fog mode.
class GpuProgramGL : public GpuProgram {
public:
    // Tells the device (GfxDevice::GpuProgramDeleted) before it goes.
    ~GpuProgramGL() override;

    const std::string& GetSource() const { return m_Source; }
    // GL program name of a fog mode (0-3); 0 until it is made.
    uint32_t GetGLProgram(int fogMode) const { return m_GLPrograms[fogMode]; }

protected:
    GpuProgramGL(int type, std::string_view source)
        : GpuProgram(type)
        , m_Source(source)
    {
    }

    std::string m_Source;
    uint32_t m_GLPrograms[4] = {};
};

// Whether a program text is of a kind this system can run on the current
// device ("!!GLES" needs the ES 2.0 renderer).
bool CheckGpuProgramUsable(const char* text);
// The cached program of that exact text with its reference count raised, or a
// new one (cached); null for a text that gives no program, which is cached
// too. Problems go to the shader's error list.
GpuProgram* CreateGpuProgram(const std::string& text, std::vector<std::string>& outErrors);

// Cache hits and cache entries made since start.
struct GpuProgramCacheStats {
    int hits = 0;
    int created = 0;
};
const GpuProgramCacheStats& GetGpuProgramCacheStats();

// Makes the GLSL program of an "!!GLES" text (the text after the prefix) for
// the ES 2.0 renderer. Defined by the ES 2.0 program code.
GpuProgram* CreateGlslGpuProgramGLES20(std::string_view source);

} // namespace Velto
