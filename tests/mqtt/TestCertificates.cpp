/*
 * Builds a certificate authority of its own and signs certificates with it, all by running the
 * openssl tool in a temporary directory. The constructor makes the CA's self-signed certificate
 * and key there and records in made_ whether that worked. Sign makes a key and a signing request
 * for a label and then signs it with the CA's key, so it can only succeed once the constructor
 * has. Every openssl run appends its output to openssl.log, and Log returns that file for a
 * failure message.
 */
#include "tests/mqtt/TestCertificates.h"

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>

namespace {
constexpr const char* OpenSsl = "/usr/bin/openssl";
constexpr std::chrono::milliseconds RunWithin{30000};
// Small, quick keys: the test is about who is trusted, not about strength.
const std::vector<std::string> NewKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// The first list is taken by value, so the appending works on a copy and the caller's list stays
// as it was.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// caFile_ can be built from directory_ here because directory_ is declared first, so it is
// constructed first.
TestCertificates::TestCertificates() : caFile_(directory_ / "ca.crt")
{
    made_ = Run(Joined({OpenSsl, "req", "-x509"}, Joined(NewKey, {"-keyout", directory_ / "ca.key", "-out", caFile_,
                                                                  "-days", "2", "-subj", "/CN=vevozi test CA"})));
}

CertifiedKey TestCertificates::Sign(const std::string& label, const std::vector<std::string>& names)
{
    const CertifiedKey key{directory_ / (label + ".crt"), directory_ / (label + ".key")};
    const std::string request = directory_ / (label + ".csr");
    const std::string extensions = directory_ / (label + ".ext");
    std::string alternatives;
    for (const std::string& name : names)
        alternatives += (alternatives.empty() ? "" : ",") + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(extensions) << "subjectAltName=" << alternatives << "\n";
    // The && stops at the first failure: no signing is tried when the key or the request could not
    // be made.
    const bool signedOk =
        Run(Joined({OpenSsl, "req"}, Joined(NewKey, {"-keyout", key.keyFile, "-out", request, "-subj", "/CN=" + label}))) &&
        Run({OpenSsl, "x509", "-req", "-in", request, "-CA", caFile_, "-CAkey", directory_ / "ca.key",
             "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", key.certFile});
    return signedOk ? key : CertifiedKey{};
}

bool TestCertificates::Run(const std::vector<std::string>& argv)
{
    // The log is opened again for each run with O_APPEND, so the output of every openssl run adds
    // up in one file.
    const UniqueFd log(::open((directory_ / "openssl.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    ChildProcess tool(argv, {}, ChildOutput{log.Get(), log.Get()});
    return tool.Finish(RunWithin).exitCode == 0;
}

std::string TestCertificates::Log() const
{
    std::ifstream in(directory_ / "openssl.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
