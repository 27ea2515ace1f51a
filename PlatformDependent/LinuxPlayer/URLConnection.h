#pragma once
#include <string>

// The small part of a platform URL connection that its delegate answers:
// cancelling it, and the answers to authentication challenges. The platform
// (or a test's fake) implements it and calls the delegate.
namespace Velto {

enum class AuthenticationMethod {
    kServerTrust,   // whether to trust the server's certificate
    kHTTPBasic,
    kHTTPDigest,
    kOther,
};

class URLConnection {
public:
    virtual ~URLConnection() = default;

    virtual void Cancel() = 0;
    // Answers the current challenge with a user and password, kept for this
    // connection only.
    virtual void UseCredential(const std::string& user, const std::string& password) = 0;
    // Lets the system answer the current challenge as it would without a
    // delegate; for server trust, that is its own certificate check.
    virtual void PerformDefaultHandling() = 0;
};

} // namespace Velto
