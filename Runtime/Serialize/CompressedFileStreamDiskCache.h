#pragma once
#include "Runtime/Serialize/CompressedFileStream.h"
#include "Runtime/Utilities/File.h"

namespace Velto {

// Unpacks a web stream straight into the download cache: every packed file
// is written into a temporary folder of the cache root's "Temp" while the
// data arrives (the folder holds a locked "__lock" meanwhile), and the
// finished folder becomes the cache entry of the stream's URL and version.
// All work runs on the stream's decompression thread.
class CompressedFileStreamDiskCache final : public CompressedFileStream {
public:
    CompressedFileStreamDiskCache(const std::string& url, int32_t version);
    // Deletes the temporary folder when the stream failed or was abandoned.
    ~CompressedFileStreamDiskCache() override;

    void Finish() override;
    bool IsCachedToDisk() const override { return true; }

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }
    int64_t GetBytesWritten() const { return m_BytesWritten; }

private:
    void ProcessDecompressedData(uint32_t count) override;
    void AddFile(const std::string& name, uint32_t start, uint32_t end) override;
    bool PrepareFirstOutput(uint32_t count);
    void WriteOverlap(const FileEntry& entry, uint32_t outputStart, uint32_t outputEnd);
    void RemoveTemporaryFolder();

    File m_Output;
    File m_Lock;
    std::string m_CurrentFileName;
    std::string m_TemporaryFolder;
    std::string m_URL;
    int32_t m_Version = 0;
    int64_t m_BytesWritten = 0;
    // The recorded entries by start: they never overlap, so in this order at
    // most one file is open at a time.
    std::vector<size_t> m_WriteOrder;
};

} // namespace Velto
