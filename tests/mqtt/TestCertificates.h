#pragma once
// A certificate authority of the test's own, made with openssl in a temporary folder, and the
// certificates it signs: a broker's, for the names it is to be reached by, and a client's.
// Nothing here is trusted by the system, so a reader that is not given the CA must refuse.
#include "tests/support/TempDirectory.h"

#include <string>
#include <vector>

struct CertifiedKey {
    std::string certFile;
    std::string keyFile;
};

class TestCertificates {
public:
    TestCertificates();
    bool Made() const { return made_; }
    const std::string& CaFile() const { return caFile_; }
    // A certificate signed by the CA, its subject alternative names `names` ("DNS:localhost",
    // "IP:127.0.0.1"); empty names on a failure (Log() says why).
    CertifiedKey Sign(const std::string& label, const std::vector<std::string>& names);
    std::string Log() const;

private:
    bool Run(const std::vector<std::string>& argv);

    TempDirectory directory_;
    std::string caFile_;
    bool made_ = false;
};
