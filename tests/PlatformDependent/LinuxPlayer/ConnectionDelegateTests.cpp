#include "PlatformDependent/LinuxPlayer/ConnectionDelegate.h"

#include "PlatformDependent/LinuxPlayer/iPhoneWWW.h"
#include "Runtime/Serialize/WebStream.h"
#include "Runtime/Utilities/URLUtility.h"
#include "Support/ConsoleCapture.h"
#include "Support/WebStreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Velto {
namespace {

// A connection that records the delegate's answers. Its system certificate
// check fails the download when the server's certificate is bad, as the
// platform's default handling does.
class FakeConnection final : public URLConnection {
public:
    explicit FakeConnection(ConnectionDelegate& delegate) : m_Delegate(delegate) {}

    void Cancel() override { ++cancels; }
    void UseCredential(const std::string& user, const std::string& password) override
    {
        credentials.push_back(user + "/" + password);
    }
    void PerformDefaultHandling() override
    {
        ++defaultHandlings;
        if (!certificateValid)
            m_Delegate.DidFailWithError(*this, "The certificate for this server is invalid.");
    }

    // The challenge sequence of a request: trust first, then the server's own.
    void Challenge(AuthenticationMethod method)
    {
        if (m_Delegate.CanAuthenticateAgainstProtectionSpace(*this, method))
            m_Delegate.DidReceiveAuthenticationChallenge(*this, method);
        else if (method == AuthenticationMethod::kServerTrust)
            PerformDefaultHandling();
    }
    // Delivers the bytes in blocks of blockSize.
    void Deliver(const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t offset = 0; offset < bytes.size() && cancels == 0; offset += blockSize)
            m_Delegate.DidReceiveData(*this, bytes.data() + offset, std::min(blockSize, bytes.size() - offset));
    }

    bool certificateValid = true;
    int cancels = 0;
    int defaultHandlings = 0;
    std::vector<std::string> credentials;

private:
    ConnectionDelegate& m_Delegate;
};

// An owner with a fixed expected size that counts data arrivals.
class RecordingOwner final : public ConnectionDelegateOwner {
public:
    int64_t GetExpectedTotalSize() const override { return expected; }
    void OnDataArrived(bool finished) override { arrivals.push_back(finished); }

    int64_t expected = 0;
    std::vector<bool> arrivals;
};

double s_Now = 0.0;
double FakeNow()
{
    return s_Now;
}

TEST(ConnectionDelegateTests, TheBufferGrowsByTheExpectedSizeOrHalfAgain)
{
    struct Case {
        const char* name;
        size_t size;
        size_t length;
        size_t capacity;
        int64_t expected;
        size_t grown;
    };
    constexpr size_t kMax = ConnectionDelegate::kMaxBufferSize;
    constexpr Case kCases[] = {
        {"first block, no expected size", 0, 1000, 0, 0, 1000},
        {"second block, no expected size", 1000, 1000, 1000, 0, 2500},
        {"the expected size when it holds the data", 0, 1000, 0, 150000, 150000},
        {"an expected size too small is ignored", 1000, 1000, 1000, 1500, 2500},
        {"a claimed size beyond the cap is cut to it", 0, 1000, 0, int64_t(1) << 40, kMax},
        {"growth is cut to the cap", kMax - 10, 5, kMax - 10, 0, kMax},
        {"data beyond the cap cannot fit", kMax - 10, 11, kMax - 10, 0, 0},
        {"a length that would wrap around", 100, SIZE_MAX - 50, 100, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConnectionDelegate::GrownCapacity(c.size, c.length, c.capacity, c.expected), c.grown);
    }
}

TEST(ConnectionDelegateTests, BlocksAreCollectedWithProgressAndTimeLeft)
{
    RecordingOwner owner;
    s_Now = 100.0;
    ConnectionDelegate delegate(&owner, "http://example.com/file", &FakeNow);
    FakeConnection connection(delegate);

    // Without a content length the estimate stays 0.
    delegate.DidReceiveResponse(connection, -1);
    EXPECT_TRUE(delegate.IsUploadFinished());
    EXPECT_EQ(delegate.GetEstimatedSize(), 0);
    const std::vector<uint8_t> block(1000, 0x42);
    connection.Deliver(block, 1000);
    EXPECT_EQ(delegate.GetCapacity(), 1000u);
    connection.Deliver(block, 1000);
    EXPECT_EQ(delegate.GetCapacity(), 2500u);
    EXPECT_EQ(delegate.GetSize(), 2000u);
    EXPECT_EQ(delegate.GetEstimatedTimeLeft(), 0.0);
    EXPECT_EQ(owner.arrivals, (std::vector<bool>{false, false}));
    delegate.DidFinishLoading(connection);
    EXPECT_TRUE(delegate.IsFinished());
    EXPECT_EQ(owner.arrivals.back(), true);
    EXPECT_EQ(connection.cancels, 0);
}

TEST(ConnectionDelegateTests, TheEstimateUsesTheResponsesLength)
{
    RecordingOwner owner;
    s_Now = 10.0;
    ConnectionDelegate delegate(&owner, "http://example.com/file", &FakeNow);
    FakeConnection connection(delegate);
    delegate.DidReceiveResponse(connection, 150000);
    owner.expected = delegate.GetEstimatedSize();
    s_Now = 12.0;
    connection.Deliver(std::vector<uint8_t>(50000, 1), 50000);
    EXPECT_EQ(delegate.GetCapacity(), 150000u);
    EXPECT_DOUBLE_EQ(delegate.GetEstimatedTimeLeft(), 4.0);
}

TEST(ConnectionDelegateTests, CredentialsComeOnlyFromUserInfoInFrontOfTheHost)
{
    struct Case {
        const char* url;
        const char* user;
        const char* password;
        const char* logged;
    };
    constexpr Case kCases[] = {
        {"http://player:secret@example.com/file", "player", "secret", "http://example.com/file"},
        {"http://player:pa:ss@example.com:8080/x", "player", "pa:ss", "http://example.com:8080/x"},
        {"http://player@example.com/x", "player", "", "http://example.com/x"},
        {"http://example.com:8080/x", "", "", "http://example.com:8080/x"},
        {"http://example.com/mail@host/x", "", "", "http://example.com/mail@host/x"},
        {"ftp://u:p@host", "u", "p", "ftp://host"},
        {"u:p@host/file", "u", "p", "host/file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.url);
        RecordingOwner owner;
        ConnectionDelegate delegate(&owner, c.url);
        EXPECT_EQ(delegate.GetUser(), c.user);
        EXPECT_EQ(delegate.GetPassword(), c.password);
        EXPECT_EQ(URLWithoutUserInfo(c.url), c.logged);
    }
    RecordingOwner owner;
    ConnectionDelegate delegate(&owner, "http://" + std::string(300, 'u') + ":p@host/");
    EXPECT_EQ(delegate.GetUser().size(), 255u);
}

TEST(ConnectionDelegateTests, PasswordChallengesGetTheURLsCredentialsAndCertificatesTheSystemCheck)
{
    RecordingOwner owner;
    ConnectionDelegate delegate(&owner, "https://player:secret@example.com/file");
    FakeConnection connection(delegate);
    connection.Challenge(AuthenticationMethod::kServerTrust);
    connection.Challenge(AuthenticationMethod::kHTTPBasic);
    EXPECT_EQ(connection.defaultHandlings, 1);
    EXPECT_EQ(connection.credentials, (std::vector<std::string>{"player/secret"}));
    EXPECT_FALSE(delegate.IsFinished());

    // A bad certificate fails the download instead of being accepted.
    RecordingOwner badOwner;
    ConnectionDelegate bad(&badOwner, "https://example.com/file");
    FakeConnection badConnection(bad);
    badConnection.certificateValid = false;
    badConnection.Challenge(AuthenticationMethod::kServerTrust);
    bad.DidReceiveAuthenticationChallenge(badConnection, AuthenticationMethod::kServerTrust);
    EXPECT_TRUE(bad.IsFinished());
    EXPECT_EQ(bad.GetError(), "The certificate for this server is invalid.");
    EXPECT_TRUE(badConnection.credentials.empty());
    EXPECT_EQ(bad.GetSize(), 0u);
}

TEST(ConnectionDelegateTests, TooMuchDataFailsWithOutOfMemoryAndCancels)
{
    RecordingOwner owner;
    ConnectionDelegate delegate(&owner, "http://example.com/file");
    FakeConnection connection(delegate);
    Testing::ConsoleCapture capture;
    const uint8_t byte = 0;
    // The length alone is refused: no byte is read.
    delegate.DidReceiveData(connection, &byte, ConnectionDelegate::kMaxBufferSize + 1);
    EXPECT_EQ(connection.cancels, 1);
    EXPECT_TRUE(capture.Contains("WWW: out of memory"));
    EXPECT_EQ(delegate.GetSize(), 0u);
    EXPECT_TRUE(owner.arrivals.empty());
}

TEST(ConnectionDelegateTests, DataForADetachedOrAbortedDownloadCancels)
{
    RecordingOwner owner;
    ConnectionDelegate delegate(&owner, "http://example.com/file");
    FakeConnection connection(delegate);
    const std::vector<uint8_t> block(10, 1);
    delegate.Abort();
    connection.Deliver(block, 10);
    EXPECT_EQ(connection.cancels, 1);
    EXPECT_EQ(owner.arrivals.size(), 1u);

    delegate.Detach();
    delegate.DidReceiveData(connection, block.data(), block.size());
    EXPECT_EQ(connection.cancels, 2);
    EXPECT_EQ(owner.arrivals.size(), 1u);
}

TEST(ConnectionDelegateTests, AWebStreamDownloadIsUnpackedWhileItArrives)
{
    WebStreamPackSource source;
    source.files.push_back({"level0", Testing::IncompressibleBytes(150000, 1)});
    source.files.push_back({"level1", Testing::IncompressibleBytes(150000, 2)});
    source.levelFileCounts = {1, 2};
    std::vector<uint8_t> packed;
    std::string error;
    ASSERT_TRUE(PackWebStream(source, packed, error)) << error;

    iPhoneWWW* const download = iPhoneWWW::Create("http://example.com/demo.stream", false, 0, kNormalPriority);
    FakeConnection connection(download->GetDelegate());
    download->GetDelegate().DidReceiveResponse(connection, static_cast<int64_t>(packed.size()));
    connection.Deliver(packed, 1000);
    ASSERT_NE(download->GetWebStream(), nullptr);
    EXPECT_FALSE(download->IsDone());
    EXPECT_EQ(download->GetDelegate().GetCapacity(), packed.size());
    download->GetDelegate().DidFinishLoading(connection);
    EXPECT_TRUE(download->IsDone());
    WebStream& stream = *download->GetWebStream();
    ASSERT_TRUE(Testing::WaitForEnd(stream));
    EXPECT_EQ(stream.GetError(), nullptr);
    UpdateWebStreams();
    EXPECT_EQ(stream.GetLevelsReady(), 2);
    download->Release();
}

} // namespace
} // namespace Velto
